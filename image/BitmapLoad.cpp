/*
 * Brings BMP data from a path, a stream or two memory pieces into a TBitmap. Each load gathers its
 * bytes into a BmpSource and hands them to Decode, which runs the decoder and passes the result to
 * ShowDecodedPicture. ViewBitmapPicture takes the same route unless it can point the bitmap
 * straight at the stored rows. Refusals turn into exceptions before the target is touched.
 */
#include "image/BitmapLoad.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/FileStream.h"
#include "platform/Stream.h"
#include "platform/SysUtils.h"

namespace {

TPalette PaletteOf(const DecodedPicture& picture) {
  TPalette palette{};  // entries the file does not hold are black
  for (std::size_t i = 0; i < std::min<std::size_t>(PaletteSize, picture.Colours.size()); ++i)
    palette[i] = {picture.Colours[i].rgbRed, picture.Colours[i].rgbGreen, picture.Colours[i].rgbBlue};
  return palette;
}

// Decodes into a local picture first, so a refusal throws while target still holds its old
// contents.
void Decode(TBitmap& target, const BmpSource& bytes) {
  DecodedPicture picture;
  if (const BmpRefusal refusal = DecodeBmp(bytes, picture); refusal != BmpRefusal::None)
    throw Exception(BmpRefusalText(refusal));
  ShowDecodedPicture(target, std::move(picture));
}

}  // namespace

// None would also fall to the default text, so callers test for it first.
const char* BmpRefusalText(BmpRefusal refusal) {
  switch (refusal) {
    case BmpRefusal::TooLarge: return OutOfMemoryText;
    case BmpRefusal::RunLengthTooLarge: return RunLengthTooLargeText;
    default: return InvalidBitmapText;
  }
}

void ShowDecodedPicture(TBitmap& target, DecodedPicture&& picture) {
  const TPalette palette = PaletteOf(picture);
  const std::size_t count = std::size_t(picture.Width) * std::size_t(picture.Height);
  // Only 8 bits stay indexed: pictures of fewer are shown in their colours.
  if (picture.Indexed && picture.BitCount == 8) {
    target.Take(picture.Width, picture.Height, pf8bit, palette, std::move(picture.Pixels));
    return;
  }
  std::vector<std::uint8_t> bgr(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    // Three bytes go out in blue, green, red order; direct colours come in as four with alpha
    // last, which is dropped. Pixel 2 is then read from bytes 8 to 10 and written to 6 to 8.
    std::uint8_t* out = &bgr[3 * i];
    if (picture.Indexed) {
      const TPaletteEntry& e = palette[picture.Pixels[i]];
      out[0] = e.Blue, out[1] = e.Green, out[2] = e.Red;
    } else {
      const std::uint8_t* in = &picture.Pixels[4 * i];
      out[0] = in[2], out[1] = in[1], out[2] = in[0];
    }
  }
  picture.Pixels = {};
  // The colours are in the pixels by now, so the target is given its own current palette back.
  target.Take(picture.Width, picture.Height, pf24bit, target.Palette(), std::move(bgr));
}

void LoadBitmapPicture(TBitmap& target, const std::string& fileName) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  if (!file.Ok()) throw Exception(CannotOpenFileMessage(fileName));
  const std::uint64_t size = std::uint64_t(std::max<std::int64_t>(0, file.Size()));
  // Only the bytes the layout needs are read at first, so the header's claims are checked before a
  // buffer of the size they ask for is allocated.
  std::vector<std::uint8_t> bytes(std::size_t(std::min<std::uint64_t>(size, BmpLayoutBytes)));
  bytes.resize(std::size_t(std::max<std::int64_t>(0, file.Read(bytes.data(), std::int64_t(bytes.size())))));
  BmpRefusal refusal;
  const BmpLayout layout = ReadBmpLayout(bytes, size, refusal);
  if (refusal != BmpRefusal::None) throw Exception(BmpRefusalText(refusal));
  // All the file up to the end of its rows; run-length data up to the end of the file. The
  // layout has checked the rows' size; what lies before them is bounded here.
  const std::uint64_t needed = layout.RunLength() ? size : layout.PixelsAt + layout.PixelBytes();
  // For uncompressed rows PixelBytes cancels out, so this holds PixelsAt, the headers and any gap,
  // to MaxBitmapBytes.
  if (needed > std::uint64_t(MaxBitmapBytes) + layout.PixelBytes()) throw Exception(OutOfMemoryText);
  const std::size_t got = bytes.size();
  bytes.resize(std::size_t(needed));
  file.Seek(std::int64_t(got), TSeekOrigin::soBeginning);
  if (file.Read(bytes.data() + got, std::int64_t(needed - got)) != std::int64_t(needed - got) || !file.Ok())
    throw Exception(InvalidBitmapText);
  Decode(target, BmpSource{bytes, {}});
}

void LoadBitmapPicture(TBitmap& target, TStream& stream) {
  const std::int64_t available = std::max<std::int64_t>(0, stream.Size() - stream.Position());
  if (available > std::numeric_limits<int>::max()) throw Exception(InvalidBitmapText);
  // A memory stream is decoded where it lies; any other is read into a buffer first.
  if (const auto* memory = dynamic_cast<const TMemoryStream*>(&stream)) {
    const std::span<const std::uint8_t> data{memory->Memory() + stream.Position(), std::size_t(available)};
    // The span was taken from the old position, so this must come after it. The stream is left at
    // its end, as if it had been read, even when decoding then throws.
    stream.Seek(0, TSeekOrigin::soEnd);
    Decode(target, BmpSource{data, {}});
    return;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(available));
  bytes.resize(std::size_t(std::max<std::int64_t>(0, stream.Read(bytes.data(), available))));
  Decode(target, BmpSource{bytes, {}});
}

void LoadBitmapPicture(TBitmap& target, std::span<const std::uint8_t> head, std::span<const std::uint8_t> rest) {
  Decode(target, BmpSource{head, rest});
}

void ViewBitmapPicture(TBitmap& target, std::span<const std::uint8_t> head, std::span<const std::uint8_t> rest) {
  const BmpSource bytes{head, rest};
  // Head may be shorter than the headers, so the first bytes are joined across both pieces.
  std::uint8_t first[BmpLayoutBytes] = {};
  const std::size_t firstBytes = std::size_t(std::min<std::uint64_t>(bytes.Size(), BmpLayoutBytes));
  bytes.Read(0, first, firstBytes);
  BmpRefusal refusal;
  const BmpLayout layout = ReadBmpLayout({first, firstBytes}, bytes.Size(), refusal);
  // Rows that start in head are decoded into a copy instead, since only rest is promised to
  // outlive the call.
  const std::uint8_t* rows = refusal == BmpRefusal::None && layout.EightBitUncompressed() && layout.PixelsAt >= head.size()
                                 ? bytes.Direct(layout.PixelsAt, layout.PixelBytes())
                                 : nullptr;
  // This also covers refused data: Decode reads the layout again and throws the matching text.
  if (!rows) {
    Decode(target, bytes);
    return;
  }
  DecodedPicture table;
  table.Colours = ReadBmpTable(bytes, layout);
  // Row y of the picture is row y of the file when it is stored top row first.
  const std::ptrdiff_t rowBytes = std::ptrdiff_t(layout.RowBytes);
  // With the bottom row stored first, the top row is the last one and the stride is negative: 3
  // rows of 8 bytes start at offset 16 and step back to 8 and 0.
  const std::uint8_t* top = layout.TopDown ? rows : rows + std::ptrdiff_t(layout.Height - 1) * rowBytes;
  target.View(layout.Width, layout.Height, PaletteOf(table), top, layout.TopDown ? rowBytes : -rowBytes);
}
