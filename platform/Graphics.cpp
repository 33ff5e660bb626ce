/*
 * Holds pictures as 8-bit indexed or 24-bit rows, loads them from BMP data, converts, resizes and
 * scales them, and writes them out as BMP. The load calls wrap a file, a stream or memory in a
 * TPictureSource; TBitmapLoader checks the headers and sizes, then reads a plain 8-bit picture
 * itself or passes the source to the decoder set by SetPictureDecoder. Pixels lie either in
 * pixels_ or, with rows_ set, in memory the bitmap does not own. Row reads both kinds, so code
 * that works on pixels_ directly must call Own first or check rows_. Changed runs last, once the
 * fields agree again.
 */
#include "platform/Graphics.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "platform/Bmp.h"
#include "platform/FileStream.h"
#include "platform/LargeBuffers.h"
#include "platform/NearestColour.h"
#include "platform/Stream.h"
#include "platform/SysUtils.h"

namespace {

constexpr std::uint32_t TableEntryBytes = sizeof(RGBQUAD);
constexpr std::uint32_t TableBytes = PaletteSize * TableEntryBytes;
// Information headers of the usual kinds: Windows 3, 4 and 5.
constexpr std::uint32_t PlainHeaderBytes[] = {40, 108, 124};
// Rows read from a file at a time.
constexpr std::size_t ReadBlockBytes = std::size_t(1) << 20;

// BMP rows are filled up to a multiple of 4 bytes: 5 pixels of 1 byte take 8, and 5 pixels of 3
// bytes take 16.
constexpr std::uint32_t RowBytes(std::uint32_t width, std::uint32_t bytesPerPixel) {
  return (width * bytesPerPixel + 3) / 4 * 4;
}

// Widening the first factor makes the whole product 64-bit: 50000 x 50000 x 3 is 7,500,000,000,
// more than a 32-bit int holds.
std::int64_t BufferBytes(int width, int height, int bytesPerPixel) {
  return std::int64_t(width) * height * bytesPerPixel;
}

class ByteWriter {
public:
  void U16(std::uint16_t v) { Put(v, 2); }
  void U32(std::uint32_t v) { Put(v, 4); }
  void I32(std::int32_t v) { Put(std::uint32_t(v), 4); }
  void Byte(std::uint8_t v) { bytes.push_back(v); }
  std::vector<std::uint8_t> bytes;

private:
  // Low byte first, as BMP fields are stored, whatever the byte order of the machine: 1078 (0x436)
  // in four bytes becomes 36 04 00 00.
  void Put(std::uint32_t v, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
  }
};

// The single decoder shared by all loads. Being local to the function, it is built on first use,
// so code that runs during static initialisation can already install one.
TPictureDecoder& DecoderSlot() {
  static TPictureDecoder decoder;
  return decoder;
}

}  // namespace

// The index is split into bits rrrgggbb and each part is stretched to 0..255. Index 224 is pure
// red (255, 0, 0); index 37 has 1 in each part and gives (36, 36, 85).
TPalette DefaultPalette() {
  TPalette palette;
  for (int i = 0; i < PaletteSize; ++i) {
    palette[i].Red = std::uint8_t(((i >> 5) & 7) * 255 / 7);
    palette[i].Green = std::uint8_t(((i >> 2) & 7) * 255 / 7);
    palette[i].Blue = std::uint8_t((i & 3) * 255 / 3);
  }
  return palette;
}

// Returns the decoder that was installed before, so a caller can put it back. With an empty
// decoder installed, only plain 8-bit pictures load; others raise InvalidBitmapText.
TPictureDecoder SetPictureDecoder(TPictureDecoder decoder) {
  return std::exchange(DecoderSlot(), std::move(decoder));
}

bool HasPictureDecoder() { return bool(DecoderSlot()); }

std::int64_t TPictureSource::Size() const {
  if (File) return File->Size();
  return std::int64_t(Head.size() + Rest.size());
}

// Gives a pointer only when the whole range lies inside one piece of memory; callers must be ready
// for null and use Read instead. With a Head of 54 bytes and a Rest of 2000, 500 bytes at 1078 are
// found at Rest + 1024, while 20 bytes at 50 cross the border and give null.
const std::uint8_t* TPictureSource::Direct(std::int64_t at, std::int64_t count) const {
  if (File || at < 0 || count < 0) return nullptr;
  for (const std::span<const std::uint8_t> piece : {Head, Rest}) {
    const std::int64_t bytes = std::int64_t(piece.size());
    // Comparing with bytes - count, after count is known to fit, avoids the sum at + count, which
    // could overflow.
    if (count <= bytes && at <= bytes - count) return piece.data() + at;
    at -= bytes;
    if (at < 0) return nullptr;  // the bytes straddle the two pieces
  }
  return nullptr;
}

// Returns the number of bytes delivered, which is short when the source ends early, so callers
// compare it with what they asked for. Head and Rest are read as one continuous run.
std::int64_t TPictureSource::Read(std::int64_t at, void* buffer, std::int64_t count) const {
  if (at < 0 || count <= 0) return 0;
  if (File) {
    // Each read seeks first, so reads do not depend on where an earlier one left the file.
    File->Seek(at, TSeekOrigin::soBeginning);
    return File->Read(buffer, count);
  }
  auto* to = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  for (const std::span<const std::uint8_t> piece : {Head, Rest}) {
    const std::int64_t bytes = std::int64_t(piece.size());
    if (at < bytes) {
      const std::int64_t n = std::min(count - done, bytes - at);
      std::memcpy(to + done, piece.data() + at, std::size_t(n));
      done += n;
      // What is still missing continues at the start of the next piece. Once count is reached, n
      // is 0 there and nothing more is copied.
      at = 0;
    } else {
      at -= bytes;
    }
  }
  return done;
}

// Decodes BMP data into a bitmap: the common 8-bit picture itself, anything else through the
// installed picture decoder.
struct TBitmapLoader {
  // The order matters: the signature and both size checks come before any pixel buffer is
  // allocated or the decoder runs, so a small file with huge claimed sides is turned away cheaply.
  // inPlace affects only the plain 8-bit route; the decoder is not told of it.
  static void Load(const TPictureSource& source, TBitmap& target, bool inPlace = false) {
    std::uint8_t head[BmpHeadBytes] = {};
    // A source shorter than BmpHeadBytes gives a smaller headBytes, and the later checks use that
    // count to tell which fields were really read.
    const std::size_t headBytes = std::size_t(source.Read(0, head, BmpHeadBytes));
    const BmpHeaders headers = ReadBmpHeaders(head, headBytes);
    // Anything else (a PNG, a JPEG, a text) is no bitmap, whatever its bytes would mean.
    if (!headers.Signature) throw Exception(InvalidBitmapText);
    if (!PixelDataFits(headers, headBytes, source.Size())) throw Exception(InvalidBitmapText);
    RefuseOversized(headers, headBytes);
    if (LoadPlainEightBit(source, headers, headBytes, target, inPlace)) return;
    const TPictureDecoder& decoder = DecoderSlot();
    if (!decoder) throw Exception(InvalidBitmapText);
    decoder(source, target);
  }

  // The common 8-bit picture (a plain information header, its colour table right behind it,
  // then the rows, uncompressed) read straight into the bitmap's rows. Into a bitmap of the
  // same size and kind, from memory, the rows are written in place, since nothing can fail
  // by then. False, having read nothing, for any other file.
  static bool LoadPlainEightBit(const TPictureSource& source, const BmpHeaders& headers, std::size_t headBytes,
                                TBitmap& target, bool readInPlace) {
    const BITMAPINFOHEADER& info = headers.Info;
    if (headBytes < PaletteOffset || !headers.Signature) return false;  // both headers whole
    const std::int32_t width = info.biWidth;
    const std::int32_t height = info.biHeight;
    // A count of 0 means the full 256 entries in the BMP format.
    const std::uint32_t entries = info.biClrUsed == 0 ? PaletteSize : info.biClrUsed;
    const std::int64_t tableAt = std::int64_t(FileHeaderBytes) + info.biSize;
    const bool plain = std::find(std::begin(PlainHeaderBytes), std::end(PlainHeaderBytes), info.biSize) !=
                       std::end(PlainHeaderBytes);
    // The limit on biClrUsed also keeps the read below within table. The lowest 32-bit height is
    // left out because its absolute value does not fit an int. The pixels must start right behind
    // the table: with a 40-byte header and 256 entries that is 14 + 40 + 1024 = 1078.
    if (!plain || info.biPlanes != 1 || info.biBitCount != 8 || info.biCompression != BI_RGB || width <= 0 ||
        height == 0 || height == std::numeric_limits<std::int32_t>::min() || info.biClrUsed > PaletteSize ||
        headers.File.bfOffBits != tableAt + std::int64_t(entries) * TableEntryBytes)
      return false;
    const int rows = std::abs(height);
    const std::size_t rowBytes = RowBytes(std::uint32_t(width), 1);
    const std::int64_t pixelsAt = tableAt + std::int64_t(entries) * TableEntryBytes;
    if (source.Size() - pixelsAt < std::int64_t(rowBytes) * rows) return false;  // the other decoder decides

    TPalette palette{};  // entries the file does not hold are black
    std::uint8_t table[TableBytes];
    if (source.Read(tableAt, table, std::int64_t(entries) * TableEntryBytes) != std::int64_t(entries) * TableEntryBytes)
      return false;
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = table + i * TableEntryBytes;
      // The file stores an entry as blue, green, red and a spare byte.
      palette[i] = {e[2], e[1], e[0]};
    }

    // Row y of the picture is row y of the file when it is stored top row first.
    const auto fileRow = [&](int y) { return height < 0 ? y : rows - 1 - y; };
    const std::size_t count = std::size_t(width) * std::size_t(rows);
    // Null for a file, and also for memory whose rows straddle Head and Rest; both then go through
    // the block reader below, and the bitmap gets its own copy even when readInPlace is set.
    if (const std::uint8_t* from = source.Direct(pixelsAt, std::int64_t(rowBytes) * rows)) {
      if (readInPlace) {
        target.width_ = width;
        target.height_ = rows;
        target.format_ = pf8bit;
        target.palette_ = palette;
        target.pixels_ = {};
        // For a bottom-up picture this points at the last file row and the step is negative. With
        // 3 rows of 8 bytes, rows_ is from + 16 and the step -8, so Row(2) lands on from. The
        // caller's memory has to outlive this use.
        target.rows_ = from + std::size_t(fileRow(0)) * rowBytes;
        target.rowStep_ = height < 0 ? std::ptrdiff_t(rowBytes) : -std::ptrdiff_t(rowBytes);
        target.Changed();
        return true;
      }
      // A bitmap that reads outside memory cannot be reused: its rows are not its own to write,
      // and pixels_ does not hold them.
      const bool inPlace =
          target.format_ == pf8bit && target.width_ == width && target.height_ == rows && !target.rows_;
      std::vector<std::uint8_t> fresh;
      if (!inPlace) fresh = WholeUseBytes(count);
      std::uint8_t* to = inPlace ? target.pixels_.data() : fresh.data();
      for (int y = 0; y < rows; ++y)
        std::memcpy(to + std::size_t(y) * std::size_t(width), from + std::size_t(fileRow(y)) * rowBytes,
                    std::size_t(width));
      if (inPlace) {
        // The size and format already match, so only the table is left to replace.
        target.palette_ = palette;
        target.Changed();
      } else {
        target.Take(width, rows, pf8bit, palette, std::move(fresh));
      }
      return true;
    }

    // From a file: a block of rows at a time through a small buffer.
    std::vector<std::uint8_t> pixels = WholeUseBytes(count);
    // Rows of 1000 bytes give blocks of 1048 rows. The lower bound of 1 serves rows longer than
    // ReadBlockBytes, for which the division gives 0 and the loop would not advance.
    const int blockRows = int(std::max<std::size_t>(1, ReadBlockBytes / rowBytes));
    std::vector<std::uint8_t> block(std::size_t(std::min(blockRows, rows)) * rowBytes);
    for (int first = 0; first < rows; first += blockRows) {
      const int n = std::min(blockRows, rows - first);
      const std::int64_t bytes = std::int64_t(n) * std::int64_t(rowBytes);
      if (source.Read(pixelsAt + std::int64_t(first) * std::int64_t(rowBytes), block.data(), bytes) != bytes)
        throw Exception(InvalidBitmapText);
      for (int r = 0; r < n; ++r) {
        // The reverse of fileRow: here the file row is known and the picture row is wanted. Only
        // width bytes are copied, which drops the row fill.
        const int y = height < 0 ? first + r : rows - 1 - (first + r);
        std::memcpy(pixels.data() + std::size_t(y) * std::size_t(width), block.data() + std::size_t(r) * rowBytes,
                    std::size_t(width));
      }
    }
    target.Take(width, rows, pf8bit, palette, std::move(pixels));
    return true;
  }

  // Whether the file can hold the rows an uncompressed picture claims. A decoder would turn
  // a cut-short file into a picture of the claimed size, so a few bytes could ask for
  // hundreds of megabytes; such a file is refused, as the file reader refuses it.
  // Run-length data has no such bound and is left to the allocation limit.
  static bool PixelDataFits(const BmpHeaders& headers, std::size_t headBytes, std::int64_t size) {
    if (headBytes < CoreHeaderBytes + FileHeaderBytes + 4) return true;  // too short for any decoder
    if (headers.Compression != BI_RGB && headers.Compression != BI_BITFIELDS) return true;
    // Bits are rounded up to whole 32-bit words: 5 pixels of 4 bits are 20 bits and take 4 bytes,
    // 5 pixels of 24 bits are 120 bits and take 16.
    const std::int64_t rowBytes = (std::abs(headers.Width) * headers.BitCount + 31) / 32 * 4;
    if (rowBytes == 0 || headers.Height == 0) return true;  // an empty picture is refused anyway
    // Negative when the claimed pixel offset lies past the end of the source. Dividing the space
    // by the row size, rather than multiplying height by it, keeps large claimed sizes from
    // overflowing.
    const std::int64_t available = size - std::int64_t(headers.File.bfOffBits);
    return available >= 0 && std::abs(headers.Height) <= available / rowBytes;
  }

  // Refuses, before anything is decoded, a picture whose bitmap would not fit in
  // MaxBitmapBytes, or in MaxRunLengthBitmapBytes for a run-length one.
  static void RefuseOversized(const BmpHeaders& headers, std::size_t headBytes) {
    if (headBytes < CoreHeaderBytes + FileHeaderBytes + 4 || headers.Core)
      return;  // too short for any decoder, or an uncompressed OS/2 file that holds its rows
    // Each side is at most 2^31, so the product fits; the bytes per pixel divide the limit.
    const std::int64_t pixels = std::abs(headers.Width) * std::abs(headers.Height);
    // Sizes are judged by the bitmap to be made, not by the file: 8-bit pictures count 1 byte per
    // pixel, and other depths count as true colour with 3.
    const std::int64_t bytesPerPixel = headers.BitCount == 8 ? 1 : 3;
    // Run-length data can describe a large picture in few bytes and PixelDataFits lets it through,
    // so it has its own limit here.
    if ((headers.Compression == BI_RLE8 || headers.Compression == BI_RLE4) &&
        pixels > MaxRunLengthBitmapBytes / bytesPerPixel)
      throw Exception(RunLengthTooLargeText);
    if (pixels > MaxBitmapBytes / bytesPerPixel) throw Exception(OutOfMemoryText);
  }
};

// A new bitmap is empty and pf24bit, yet has a colour table already, which a later change to
// pf8bit uses. The canvas keeps a reference to this very object, so a bitmap must not be copied.
TBitmap::TBitmap() : palette_(DefaultPalette()), canvas_(*this) {}
TBitmap::~TBitmap() = default;

// The handler runs inside the call that made the change, so callers invoke this only after the
// fields are consistent.
void TBitmap::Changed() {
  if (onChange_) onChange_();
}

// Does no range check; callers keep y within 0..height_ - 1. The offset is signed because rowStep_
// is negative for rows stored bottom first.
const std::uint8_t* TBitmap::Row(int y) const {
  if (rows_) return rows_ + std::ptrdiff_t(y) * rowStep_;
  return pixels_.data() + std::size_t(y) * width_ * BytesPerPixel();
}

// Does nothing when the pixels are already the bitmap's own. Otherwise the rows are packed top row
// first without fill, the layout that code indexing pixels_ relies on.
void TBitmap::Own() {
  if (!rows_) return;
  const std::size_t rowBytes = std::size_t(width_) * BytesPerPixel();
  std::vector<std::uint8_t> pixels = WholeUseBytes(rowBytes * std::size_t(height_));
  for (int y = 0; y < height_; ++y) std::memcpy(pixels.data() + std::size_t(y) * rowBytes, Row(y), rowBytes);
  pixels_ = std::move(pixels);
  // Cleared only after the copy, since Row reads through rows_ until then.
  rows_ = nullptr;
  rowStep_ = 0;
}

// Negative sides count as 0, and an unchanged size returns without calling the handler. The new
// buffer is complete before any size field changes, so a refused or failed allocation keeps the
// old picture.
void TBitmap::Resize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == width_ && height == height_) return;
  Own();
  const int bpp = BytesPerPixel();
  if (BufferBytes(width, height, bpp) > MaxBitmapBytes) throw Exception(OutOfMemoryText);
  std::vector<std::uint8_t> pixels(std::size_t(BufferBytes(width, height, bpp)), 0);
  const int keepRows = std::min(height, height_);
  const std::size_t keepBytes = std::size_t(std::min(width, width_)) * bpp;
  // Rows are copied one by one because their length changes with the width. The keepBytes test
  // skips the copy when either width is 0.
  for (int y = 0; keepBytes > 0 && y < keepRows; ++y)
    std::memcpy(pixels.data() + std::size_t(y) * width * bpp,
                pixels_.data() + std::size_t(y) * width_ * bpp, keepBytes);
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  Changed();
}

// Setting the sides of an empty bitmap one after the other works: the first call only records its
// side with an empty buffer, the second allocates the pixels.
void TBitmap::SetWidth(int width) { Resize(width, height_); }
void TBitmap::SetHeight(int height) { Resize(width_, height); }

// Trusts the sizes it is given: pixels must hold width x height x bytes per pixel without row
// fill, since Row computes addresses from these fields alone.
void TBitmap::Take(int width, int height, TPixelFormat format, const TPalette& palette,
                     std::vector<std::uint8_t>&& pixels) {
  width_ = width;
  height_ = height;
  format_ = format;
  palette_ = palette;
  pixels_ = std::move(pixels);
  rows_ = nullptr;
  rowStep_ = 0;
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_) return;
  // Must run before format_ changes, because the copy takes its row length from the current
  // format.
  Own();
  const std::size_t count = std::size_t(width_) * height_;
  // The colour table is kept in pf24bit, so a later return to pf8bit matches against the same
  // entries. If the table holds a colour twice, an index may come back as the other one.
  if (format == pf24bit) {
    std::vector<std::uint8_t> pixels(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
      const TPaletteEntry& e = palette_[pixels_[i]];
      pixels[3 * i] = e.Blue;
      pixels[3 * i + 1] = e.Green;
      pixels[3 * i + 2] = e.Red;
    }
    pixels_ = std::move(pixels);
  } else {
    std::vector<std::uint8_t> pixels(count);
    // One cache serves the whole conversion, as neighbouring pixels often repeat a colour. It
    // takes red, green, blue, while the pixels are stored blue first.
    NearestCache nearest(palette_);
    for (std::size_t i = 0; i < count; ++i)
      pixels[i] = nearest(pixels_[3 * i + 2], pixels_[3 * i + 1], pixels_[3 * i]);
    pixels_ = std::move(pixels);
  }
  format_ = format;
  Changed();
}

// No index byte changes, so rows read from outside memory can stay where they are.
void TBitmap::SetPalette(const TPalette& palette) {
  palette_ = palette;
  Changed();
}

// The caller may write through the pointer, so the bitmap takes its own copy of outside rows
// first; that also makes the const_cast legitimate. Writes through it do not call the change
// handler, and the pointer is good only until the pixel buffer is replaced.
std::uint8_t* TBitmap::ScanLine(int y) {
  Own();
  // as_const selects the const overload with its range check; without it the method would call
  // itself.
  return const_cast<std::uint8_t*>(std::as_const(*this).ScanLine(y));
}

const std::uint8_t* TBitmap::ScanLine(int y) const {
  if (y < 0 || y >= height_) throw Exception("Scan line index out of range");
  return Row(y);
}

void TBitmap::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  if (!file.Ok()) throw Exception(CannotOpenFileMessage(fileName));
  // The source refers to the local file stream, so the load has to finish before this method
  // returns. File rows are always copied.
  TBitmapLoader::Load(TPictureSource{fileName, &file, {}, {}}, *this);
}

void TBitmap::LoadFromStream(TStream& stream) {
  const std::int64_t available = std::max<std::int64_t>(0, stream.Size() - stream.Position());
  if (available > std::numeric_limits<int>::max()) throw Exception(InvalidBitmapText);
  // A memory stream is decoded in place; any other is read into a buffer first.
  std::vector<std::uint8_t> bytes;
  std::span<const std::uint8_t> data;
  if (const auto* memory = dynamic_cast<const TMemoryStream*>(&stream)) {
    // The pointer is taken before the Seek, which moves the position to the end. The stream
    // therefore stands at its end even when the load then fails.
    data = {memory->Memory() + stream.Position(), std::size_t(available)};
    stream.Seek(0, TSeekOrigin::soEnd);
  } else {
    bytes.resize(std::size_t(available));
    // Cut down to what was really read, so the size checks see the true length.
    bytes.resize(std::size_t(stream.Read(bytes.data(), available)));
    data = bytes;
  }
  TBitmapLoader::Load(TPictureSource{{}, nullptr, data, {}}, *this);
}

// The two parts count as one file laid end to end, for instance the headers and table in head and
// the rows in rest, so they need not be joined first.
void TBitmap::LoadFromMemory(const void* head, std::size_t headBytes, const void* rest, std::size_t restBytes) {
  if (headBytes + restBytes > std::size_t(std::numeric_limits<int>::max())) throw Exception(InvalidBitmapText);
  TBitmapLoader::Load(TPictureSource{{}, nullptr, {static_cast<const std::uint8_t*>(head), headBytes},
                                     {static_cast<const std::uint8_t*>(rest), restBytes}},
                      *this);
}

// After a plain 8-bit picture the bitmap may go on reading the caller's memory, which must then
// stay unchanged and alive until the bitmap takes its own copy or a new picture, or is destroyed.
// Other pictures go to the decoder as in LoadFromMemory.
void TBitmap::LoadFromMemoryInPlace(const void* head, std::size_t headBytes, const void* rest, std::size_t restBytes) {
  if (headBytes + restBytes > std::size_t(std::numeric_limits<int>::max())) throw Exception(InvalidBitmapText);
  TBitmapLoader::Load(TPictureSource{{}, nullptr, {static_cast<const std::uint8_t*>(head), headBytes},
                                     {static_cast<const std::uint8_t*>(rest), restBytes}},
                      *this, true);
}

// Works through Row and changes nothing, so a bitmap that reads outside memory is saved without a
// copy. For 5 x 2 pixels in pf24bit a row takes 16 bytes, the pixels start at 54 and the file size
// is 54 + 32 = 86.
void TBitmap::SaveToStream(TStream& stream) const {
  const bool indexed = format_ == pf8bit;
  const std::uint32_t bpp = std::uint32_t(BytesPerPixel());
  const std::uint32_t rowBytes = RowBytes(std::uint32_t(width_), bpp);
  const std::uint32_t imageBytes = rowBytes * std::uint32_t(height_);
  const std::uint32_t tableBytes = indexed ? TableBytes : 0;
  const std::uint32_t offBits = FileHeaderBytes + InfoHeaderBytes + tableBytes;

  ByteWriter w;
  w.U16(BmpSignature);
  w.U32(offBits + imageBytes);
  w.U16(0);
  w.U16(0);
  w.U32(offBits);
  w.U32(InfoHeaderBytes);
  w.I32(width_);
  // A positive height announces rows stored bottom first, which the loop at the end must match.
  w.I32(height_);
  w.U16(1);                    // planes
  w.U16(std::uint16_t(8 * bpp));
  w.U32(0);                    // BI_RGB
  w.U32(imageBytes);
  w.I32(0);
  w.I32(0);
  w.U32(indexed ? PaletteSize : 0);
  w.U32(0);
  if (indexed)
    for (const TPaletteEntry& e : palette_) {
      w.Byte(e.Blue);
      w.Byte(e.Green);
      w.Byte(e.Red);
      w.Byte(0);
    }
  stream.Write(w.bytes.data(), std::int64_t(w.bytes.size()));

  // Only the used bytes are overwritten for each row, so the fill at the end stays 0.
  std::vector<std::uint8_t> row(rowBytes, 0);
  const std::size_t usedBytes = std::size_t(width_) * bpp;
  for (int y = height_ - 1; y >= 0; --y) {
    std::memcpy(row.data(), Row(y), usedBytes);
    stream.Write(row.data(), rowBytes);
  }
}

// Looks an index up in the colour table for pf8bit; pf24bit bytes lie blue first and are turned
// round for RGB.
TColor TCanvas::Pixels(int x, int y) const {
  const TBitmap& b = owner_;
  if (x < 0 || y < 0 || x >= b.width_ || y >= b.height_) return clBlack;
  if (b.format_ == pf8bit) {
    const TPaletteEntry& e = b.palette_[b.Row(y)[x]];
    return RGB(e.Red, e.Green, e.Blue);
  }
  const std::uint8_t* p = b.Row(y) + 3 * std::size_t(x);
  return RGB(p[2], p[1], p[0]);
}

void TCanvas::StretchDraw(const TRect& rect, const TBitmap& source) {
  TBitmap& target = owner_;
  if (source.Empty() || rect.Width() <= 0 || rect.Height() <= 0) return;
  // Needed before the rows are written through pixels_, and before the self-copy below, which also
  // takes pixels_.
  target.Own();
  // Drawing a bitmap onto itself reads from a copy.
  std::vector<std::uint8_t> ownCopy;
  const std::size_t sourceRowBytes = std::size_t(source.width_) * source.BytesPerPixel();
  // Captures ownCopy by reference, so it sees the copy made just after it.
  const auto sourceRowAt = [&](int row) {
    return ownCopy.empty() ? source.Row(row) : ownCopy.data() + std::size_t(row) * sourceRowBytes;
  };
  if (&source == &target) ownCopy = source.pixels_;

  // Only the target range is clipped. Sampling still uses the full rect, so a part hanging over
  // the edge is cut off and does not shift the rest.
  const int x0 = std::max(0, rect.Left), x1 = std::min(target.width_, rect.Right);
  const int y0 = std::max(0, rect.Top), y1 = std::min(target.height_, rect.Bottom);
  if (x0 >= x1 || y0 >= y1) return;
  // Nearest neighbour: the source pixel under the centre of each target pixel.
  std::vector<int> column(std::size_t(x1 - x0));
  // Doubling puts the pixel centre on whole numbers. Shrinking 4 columns to 2 picks 1*4/4 = 1 and
  // 3*4/4 = 3; stretching 2 to 4 picks 0, 0, 1, 1. The result stays below source.width_, because
  // the factor is at most 2 * Width - 1. Rows follow the same rule.
  for (int x = x0; x < x1; ++x)
    column[std::size_t(x - x0)] =
        int((2 * std::int64_t(x - rect.Left) + 1) * source.width_ / (2 * std::int64_t(rect.Width())));
  const auto sourceRow = [&](int y) {
    return int((2 * std::int64_t(y - rect.Top) + 1) * source.height_ / (2 * std::int64_t(rect.Height())));
  };

  const int sbpp = source.BytesPerPixel();
  const int tbpp = target.BytesPerPixel();
  const bool sameIndices =
      source.format_ == pf8bit && target.format_ == pf8bit && source.palette_ == target.palette_;
  // A pf8bit source drawn by colour onto a pf8bit target: one nearest entry per index.
  std::array<std::uint8_t, PaletteSize> indexMap{};
  // Matching the 256 entries once replaces a search for each pixel.
  if (!sameIndices && source.format_ == pf8bit && target.format_ == pf8bit)
    for (int i = 0; i < PaletteSize; ++i) {
      const TPaletteEntry& e = source.palette_[i];
      indexMap[i] = NearestEntry(target.palette_, e.Red, e.Green, e.Blue);
    }
  // Used only when a pf24bit source is drawn onto a pf8bit target.
  NearestCache nearest(target.palette_);

  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* in = sourceRowAt(sourceRow(y));
    std::uint8_t* out = target.pixels_.data() + (std::size_t(y) * target.width_ + x0) * tbpp;
    for (int x = x0; x < x1; ++x, out += tbpp) {
      const std::uint8_t* p = in + std::size_t(column[std::size_t(x - x0)]) * sbpp;
      if (sameIndices) {
        *out = *p;
      } else if (source.format_ == pf8bit && target.format_ == pf8bit) {
        *out = indexMap[*p];
      } else {
        std::uint8_t r, g, b;
        if (source.format_ == pf8bit) {
          const TPaletteEntry& e = source.palette_[*p];
          r = e.Red, g = e.Green, b = e.Blue;
        } else {
          b = p[0], g = p[1], r = p[2];
        }
        if (target.format_ == pf8bit) {
          *out = nearest(r, g, b);
        } else {
          out[0] = b, out[1] = g, out[2] = r;
        }
      }
    }
  }
  // Called once for the whole drawing; a call that returned early, with nothing to draw, does not
  // reach it.
  target.Changed();
}
