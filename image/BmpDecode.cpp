#include "image/BmpDecode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/ByteOrder.h"

namespace {

// Information headers by their size field. 12: OS/2 1.x, 16-bit sides and no compression.
// 16 to 64: OS/2 2.x, the Windows fields as far as they go. 40, 52, 56, 108, 124: Windows
// 3, its two extensions by masks, 4 and 5.
constexpr std::uint32_t Os2MinBytes = 16, Os2MaxBytes = 64;
constexpr std::uint32_t WindowsHeaderBytes[] = {40, 52, 56, 108, 124};
// Behind a Windows header of 52 bytes or more the masks are in the header: red, green, blue,
// and from 56 bytes alpha.
constexpr std::uint32_t HeaderMasksFrom = 52, HeaderAlphaFrom = 56;
constexpr std::uint32_t BI_ALPHABITFIELDS = 6;
// Field offsets within the information header.
constexpr std::size_t WidthAt = 4, HeightAt = 8, PlanesAt = 12, BitCountAt = 14, CompressionAt = 16,
                      ColoursUsedAt = 32, MasksAt = 40;
constexpr std::size_t CoreWidthAt = 4, CoreHeightAt = 6, CorePlanesAt = 8, CoreBitCountAt = 10;
constexpr std::uint32_t CoreEntryBytes = 3;
constexpr std::uint32_t Os2Huffman = 3, Os2Rle24 = 4;  // OS/2 2.x compressions nobody decodes
// Run-length escapes, after a 0 byte.
constexpr std::uint8_t EndOfLine = 0, EndOfBitmap = 1, Delta = 2;

std::uint32_t Field(std::span<const std::uint8_t> head, std::size_t at, int count) {
  return ReadLittle(head.data(), head.size(), FileHeaderBytes + at, count);
}

bool Depth(std::uint16_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// The compressions each depth takes.
bool CompressionFits(std::uint16_t bits, std::uint32_t compression) {
  switch (compression) {
    case BI_RGB: return true;
    case BI_RLE8: return bits == 8;
    case BI_RLE4: return bits == 4;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS: return bits == 16 || bits == 32;
    default: return false;
  }
}

// A channel of a bit field, widened to 8 bits over the whole range: the field's largest
// value is 255. Fields of up to 16 bits are looked up in a table made once a picture.
class Channel {
public:
  explicit Channel(std::uint32_t mask = 0) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    top_ = mask >> shift_;
    if (top_ <= TableLimit) {
      table_.resize(top_ + 1);
      for (std::uint32_t v = 0; v <= top_; ++v) table_[v] = Widened(v);
    }
  }
  std::uint8_t Of(std::uint32_t pixel) const {
    if (top_ == 0) return 0;
    const std::uint32_t value = (pixel & mask_) >> shift_;
    return table_.empty() ? Widened(value) : table_[value];
  }

private:
  static constexpr std::uint32_t TableLimit = 0xFFFF;
  std::uint8_t Widened(std::uint64_t value) const { return std::uint8_t((value * 255 + top_ / 2) / top_); }
  std::uint32_t mask_ = 0;
  int shift_ = 0;
  std::uint32_t top_ = 0;  // the field's largest value
  std::vector<std::uint8_t> table_;
};

}  // namespace

Problem BmpRefusalProblem(BmpRefusal refusal) {
  switch (refusal) {
    case BmpRefusal::Damaged: return Problem::BmpHeadersPastEnd;
    case BmpRefusal::PixelsPastEnd: return Problem::BmpPixelsPastEnd;
    case BmpRefusal::TooLarge:
    case BmpRefusal::RunLengthTooLarge: return Problem::BmpNoMemory;
    default: return Problem::BmpHeadersInvalid;
  }
}

Outcome BmpDamaged(const std::string& name, Problem why) {
  return About(Because(OutcomeKind::Refused, Problem::PictureNotLoaded,
                       Because(Refused(Problem::PictureDamaged), Refused(why))),
               name);
}

bool BmpSource::Read(std::uint64_t at, void* to, std::uint64_t count) const {
  if (at > Size() || count > Size() - at) return false;
  auto* out = static_cast<std::uint8_t*>(to);
  for (const std::span<const std::uint8_t> piece : {Head, Rest}) {
    if (count == 0) break;
    if (at >= piece.size()) {
      at -= piece.size();
      continue;
    }
    const std::uint64_t n = std::min<std::uint64_t>(count, piece.size() - at);
    std::memcpy(out, piece.data() + at, std::size_t(n));
    out += n;
    count -= n;
    at = 0;
  }
  return true;
}

const std::uint8_t* BmpSource::Direct(std::uint64_t at, std::uint64_t count) const {
  for (const std::span<const std::uint8_t> piece : {Head, Rest}) {
    if (at < piece.size() || (count == 0 && at == piece.size()))
      return count <= piece.size() - at ? piece.data() + at : nullptr;
    at -= piece.size();
  }
  return nullptr;
}

BmpLayout ReadBmpLayout(std::span<const std::uint8_t> head, std::uint64_t fileSize, BmpRefusal& refusal) {
  BmpLayout layout;
  refusal = BmpRefusal::NotBmp;
  if (head.size() < FileHeaderBytes + 4 || ReadLittle(head.data(), head.size(), 0, 2) != BmpSignature) return layout;
  const std::uint32_t pixelsAt = ReadLittle(head.data(), head.size(), 10, 4);
  const std::uint32_t size = Field(head, 0, 4);
  layout.HeaderBytes = size;
  std::int64_t width = 0, height = 0;
  std::uint16_t planes = 0;
  std::uint32_t coloursUsed = 0;
  if (size == CoreHeaderBytes) {
    layout.Kind = BmpHeaderKind::Core;
    width = std::int16_t(Field(head, CoreWidthAt, 2));
    height = std::int16_t(Field(head, CoreHeightAt, 2));
    planes = std::uint16_t(Field(head, CorePlanesAt, 2));
    layout.BitCount = std::uint16_t(Field(head, CoreBitCountAt, 2));
    layout.EntryBytes = CoreEntryBytes;
  } else {
    const bool windows = std::find(std::begin(WindowsHeaderBytes), std::end(WindowsHeaderBytes), size) !=
                         std::end(WindowsHeaderBytes);
    if (!windows && (size < Os2MinBytes || size > Os2MaxBytes)) return layout;
    layout.Kind = windows ? BmpHeaderKind::Windows : BmpHeaderKind::Os2;
    // An OS/2 2.x header holds the fields its size reaches; the rest count as 0.
    const auto field = [&](std::size_t at, int count) { return at + count <= size ? Field(head, at, count) : 0; };
    width = std::int32_t(field(WidthAt, 4));
    height = std::int32_t(field(HeightAt, 4));
    planes = std::uint16_t(field(PlanesAt, 2));
    layout.BitCount = std::uint16_t(field(BitCountAt, 2));
    layout.Compression = field(CompressionAt, 4);
    coloursUsed = field(ColoursUsedAt, 4);
    if (layout.Kind == BmpHeaderKind::Os2 && (layout.Compression == Os2Huffman || layout.Compression == Os2Rle24))
      return layout;
  }
  if (head.size() < FileHeaderBytes + std::min<std::uint64_t>(size, BmpLayoutBytes - FileHeaderBytes)) {
    refusal = BmpRefusal::Damaged;
    return layout;
  }
  if (!Depth(layout.BitCount) || planes != 1 || !CompressionFits(layout.BitCount, layout.Compression)) return layout;
  if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min()) return layout;
  layout.Width = std::int32_t(width);
  layout.TopDown = height < 0;
  layout.Height = std::int32_t(height < 0 ? -height : height);

  std::uint64_t tableAt = FileHeaderBytes + std::uint64_t(size);
  if (layout.Compression == BI_BITFIELDS || layout.Compression == BI_ALPHABITFIELDS) {
    if (size >= HeaderMasksFrom) {
      for (int c = 0; c < 3; ++c) layout.Masks[c] = Field(head, MasksAt + 4 * c, 4);
      if (size >= HeaderAlphaFrom) layout.Masks[3] = Field(head, MasksAt + 12, 4);
    } else {
      // Behind a 40-byte header: three masks, or four with alpha.
      const int count = layout.Compression == BI_ALPHABITFIELDS ? 4 : 3;
      for (int c = 0; c < count; ++c) layout.Masks[c] = Field(head, size + 4 * c, 4);
      tableAt += 4 * count;
    }
  } else if (layout.BitCount == 16) {
    const std::uint32_t five[] = {0x7C00, 0x03E0, 0x001F, 0};
    std::copy(std::begin(five), std::end(five), layout.Masks);
  } else if (layout.BitCount > 16) {
    const std::uint32_t eight[] = {0xFF0000, 0x00FF00, 0x0000FF, 0};
    // Without bit fields a fourth byte is no alpha, whatever a larger header says.
    std::copy(std::begin(eight), std::end(eight), layout.Masks);
  }
  if (layout.BitCount <= 8) {
    const std::uint32_t full = 1u << layout.BitCount;
    if (coloursUsed > PaletteEntries) {
      refusal = BmpRefusal::Damaged;
      return layout;
    }
    layout.TableEntries = coloursUsed ? coloursUsed : full;
  }
  layout.TableAt = tableAt;
  const std::uint64_t tableEnd = tableAt + std::uint64_t(layout.TableEntries) * layout.EntryBytes;
  // Pixels start where the file header says, unless that is inside what comes before them.
  layout.PixelsAt = std::max<std::uint64_t>(pixelsAt, tableEnd);
  layout.RowBytes = (std::uint64_t(layout.Width) * layout.BitCount + 31) / 32 * 4;

  refusal = BmpRefusal::Damaged;
  if (tableEnd > fileSize || layout.PixelsAt > fileSize) return layout;
  // A file cut short would become a picture of the size it claims: a few bytes could ask
  // for hundreds of megabytes.
  refusal = BmpRefusal::PixelsPastEnd;
  if (!layout.RunLength() && layout.PixelBytes() > fileSize - layout.PixelsAt) return layout;

  const std::uint64_t pixels = std::uint64_t(layout.Width) * std::uint64_t(layout.Height);
  refusal = BmpRefusal::RunLengthTooLarge;
  if (layout.Compression == BI_RLE8 && pixels > std::uint64_t(MaxRunLengthBitmapBytes)) return layout;
  // A 4-bit picture is shown in colours of three bytes.
  if (layout.Compression == BI_RLE4 && pixels > std::uint64_t(MaxRunLengthBitmapBytes) / 3) return layout;
  refusal = BmpRefusal::TooLarge;
  const std::uint64_t bytesPerPixel = layout.BitCount == 8 ? 1 : layout.BitCount < 8 ? 3 : 4;
  if (pixels > std::uint64_t(MaxBitmapBytes) / bytesPerPixel) return layout;
  refusal = BmpRefusal::None;
  return layout;
}

bool IsEightBitUncompressedBmp(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  BmpRefusal refusal;
  const BmpLayout layout = ReadBmpLayout(head, fileSize, refusal);
  if (refusal == BmpRefusal::None) return layout.EightBitUncompressed();
  const bool bmp = head.size() >= 2 && ReadLittle(head.data(), head.size(), 0, 2) == BmpSignature;
  return bmp && Field(head, BitCountAt, 2) == 8 && Field(head, CompressionAt, 4) == BI_RGB;
}

std::vector<RGBQUAD> ReadBmpTable(const BmpSource& bytes, const BmpLayout& layout) {
  std::vector<RGBQUAD> table(layout.TableEntries);
  std::uint8_t entry[4] = {};
  for (std::uint32_t i = 0; i < layout.TableEntries; ++i) {
    bytes.Read(layout.TableAt + std::uint64_t(i) * layout.EntryBytes, entry, layout.EntryBytes);
    table[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
  }
  return table;
}

namespace {

// Uncompressed rows: each of RowBytes, in the file's order.
void DecodeRows(const BmpSource& bytes, const BmpLayout& layout, DecodedPicture& picture) {
  const std::size_t width = std::size_t(layout.Width);
  const std::size_t rowBytes = std::size_t(layout.RowBytes);
  std::vector<std::uint8_t> copy(rowBytes);
  const Channel channels[4] = {Channel(layout.Masks[0]), Channel(layout.Masks[1]), Channel(layout.Masks[2]),
                               Channel(layout.Masks[3])};
  const bool alpha = layout.Masks[3] != 0;
  const int bits = layout.BitCount;
  // Blue, green, red (and alpha) a byte each, as nearly every 24- and 32-bit file holds them.
  const bool bytesInOrder = bits >= 24 && layout.Masks[0] == 0xFF0000 && layout.Masks[1] == 0xFF00 &&
                            layout.Masks[2] == 0xFF && (layout.Masks[3] == 0 || layout.Masks[3] == 0xFF000000);
  for (std::int32_t r = 0; r < layout.Height; ++r) {
    const std::uint64_t at = layout.PixelsAt + std::uint64_t(r) * rowBytes;
    const std::uint8_t* row = bytes.Direct(at, rowBytes);
    if (!row) {
      bytes.Read(at, copy.data(), rowBytes);
      row = copy.data();
    }
    const std::size_t y = std::size_t(layout.TopDown ? r : layout.Height - 1 - r);
    if (picture.Indexed) {
      std::uint8_t* out = picture.Pixels.data() + y * width;
      if (bits == 8) {
        std::memcpy(out, row, width);
      } else {
        const int perByte = 8 / bits;
        const std::uint8_t valueMask = std::uint8_t((1 << bits) - 1);
        for (std::size_t x = 0; x < width; ++x)
          out[x] = std::uint8_t(row[x / perByte] >> (8 - bits * (int(x % perByte) + 1))) & valueMask;
      }
      continue;
    }
    std::uint8_t* out = picture.Pixels.data() + y * width * 4;
    const std::size_t step = std::size_t(bits / 8);
    if (bytesInOrder) {
      for (std::size_t x = 0; x < width; ++x, out += 4, row += step) {
        out[0] = row[2], out[1] = row[1], out[2] = row[0];
        out[3] = alpha ? row[3] : 255;
      }
      continue;
    }
    for (std::size_t x = 0; x < width; ++x, out += 4) {
      const std::uint8_t* p = row + x * step;
      const std::uint32_t value = ReadLittle(p, step, 0, int(step));
      for (int c = 0; c < 3; ++c) out[c] = channels[c].Of(value);
      out[3] = alpha ? channels[3].Of(value) : 255;
    }
  }
}

// Run-length data: runs of one index (two alternating for 4 bits), literal runs, ends of
// rows, moves ahead, the end. Anything past the picture's edge is dropped; pixels it skips
// keep index 0, as do those it never reaches when the data stops early.
void DecodeRunLength(const BmpSource& bytes, const BmpLayout& layout, DecodedPicture& picture) {
  const bool four = layout.Compression == BI_RLE4;
  const std::int64_t width = layout.Width, height = layout.Height;
  std::uint64_t at = layout.PixelsAt;
  const std::uint64_t end = bytes.Size();
  std::int64_t x = 0, y = 0;  // y counts rows in the file's order
  const auto next = [&](std::uint8_t& byte) { return at < end && bytes.Read(at++, &byte, 1); };
  const auto put = [&](std::uint8_t index) {
    if (x < width && y < height)
      picture.Pixels[std::size_t((layout.TopDown ? y : height - 1 - y) * width + x)] = index;
    ++x;
  };
  std::uint8_t count = 0, value = 0;
  while (y < height && next(count) && next(value)) {
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(four ? std::uint8_t(i % 2 ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == EndOfLine) {
      x = 0;
      ++y;
    } else if (value == EndOfBitmap) {
      break;
    } else if (value == Delta) {
      std::uint8_t dx = 0, dy = 0;
      if (!next(dx) || !next(dy)) break;
      x += dx;
      y += dy;
    } else {
      // value literal pixels, padded to a whole number of 16-bit words.
      const int literal = value;
      const int dataBytes = four ? (literal + 1) / 2 : literal;
      std::uint8_t byte = 0;
      for (int i = 0; i < literal; ++i) {
        if (!four) {
          if (!next(byte)) return;
          put(byte);
        } else {
          if (i % 2 == 0 && !next(byte)) return;
          put(i % 2 ? byte & 0x0F : byte >> 4);
        }
      }
      if (dataBytes % 2) next(byte);
    }
  }
}

}  // namespace

BmpRefusal DecodeBmp(const BmpSource& bytes, DecodedPicture& picture) {
  picture = {};
  std::uint8_t head[BmpLayoutBytes] = {};
  const std::size_t headBytes = std::size_t(std::min<std::uint64_t>(bytes.Size(), BmpLayoutBytes));
  bytes.Read(0, head, headBytes);
  BmpRefusal refusal;
  const BmpLayout layout = ReadBmpLayout({head, headBytes}, bytes.Size(), refusal);
  if (refusal != BmpRefusal::None) return refusal;

  DecodedPicture decoded;
  decoded.Width = layout.Width;
  decoded.Height = layout.Height;
  decoded.Indexed = layout.BitCount <= 8;
  decoded.BitCount = layout.BitCount;
  const std::size_t pixels = std::size_t(layout.Width) * std::size_t(layout.Height);
  if (decoded.Indexed) decoded.Colours = ReadBmpTable(bytes, layout);
  decoded.Pixels.assign(decoded.Indexed ? pixels : pixels * 4, 0);
  if (layout.RunLength())
    DecodeRunLength(bytes, layout, decoded);
  else
    DecodeRows(bytes, layout, decoded);
  picture = std::move(decoded);
  return BmpRefusal::None;
}
