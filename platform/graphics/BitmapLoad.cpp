/*
 * Brings pictures from a file, a stream, pieces of memory or a GBitmap into a TBitmap. The BMP
 * routes meet in Decode, which fills a DecodedPicture and hands it to ShowDecodedPicture to choose
 * between indexed and 24-bit pixels; ShowPicture gathers its indices itself. The target changes
 * only in the final Take, so whatever is raised earlier cannot leave it half loaded.
 */
#include "platform/graphics/BitmapLoad.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "image/BitmapRows.h"
#include "image/BmpFile.h"
#include "platform/Stream.h"
#include "platform/SysUtils.h"

namespace {

TPalette PaletteOf(const DecodedPicture& picture) {
  TPalette palette{};  // entries the file does not hold are black
  for (std::size_t i = 0; i < std::min<std::size_t>(PaletteSize, picture.Colours.size()); ++i)
    palette[i] = {picture.Colours[i].rgbRed, picture.Colours[i].rgbGreen, picture.Colours[i].rgbBlue};
  return palette;
}

void Decode(TBitmap& target, const BmpSource& bytes) {
  DecodedPicture picture;
  if (const BmpRefusal refusal = DecodeBmp(bytes, picture); refusal != BmpRefusal::None)
    Raise(BmpRefusalOutcome(refusal));
  ShowDecodedPicture(target, std::move(picture));
}

}  // namespace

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
    std::uint8_t* out = &bgr[3 * i];
    if (picture.Indexed) {
      // An index is one byte, so it stays within the table even when the file holds fewer colours.
      const TPaletteEntry& e = palette[picture.Pixels[i]];
      out[0] = e.Blue, out[1] = e.Green, out[2] = e.Red;
    } else {
      // Pixels without an index take four bytes, red first; the fourth is dropped and the order
      // turned round.
      const std::uint8_t* in = &picture.Pixels[4 * i];
      out[0] = in[2], out[1] = in[1], out[2] = in[0];
    }
  }
  picture.Pixels = {};
  // 24-bit pixels do not use the table; passing the target's own keeps it for a later change to
  // pf8bit.
  target.Take(picture.Width, picture.Height, pf24bit, target.Palette(), std::move(bgr));
}

void LoadBitmapPicture(TBitmap& target, const std::string& fileName) {
  std::vector<std::uint8_t> bytes;
  if (const Outcome read = ReadBmpFile(fileName, bytes); !read) Raise(read);
  Decode(target, BmpSource{bytes, {}});
}

void LoadBitmapPicture(TBitmap& target, TStream& stream) {
  // A position past the end counts as nothing left: size 10 and position 12 give 0, not -2.
  const std::int64_t available = std::max<std::int64_t>(0, stream.Size() - stream.Position());
  if (available > std::numeric_limits<int>::max()) Raise(BmpRefusalOutcome(BmpRefusal::NotBmp));
  // A memory stream is decoded where it lies; any other is read into a buffer first.
  if (const auto* memory = dynamic_cast<const TMemoryStream*>(&stream)) {
    const std::span<const std::uint8_t> data{memory->Memory() + stream.Position(), std::size_t(available)};
    // Leaves the stream at its end, as reading would. Seek does not touch the buffer that data
    // points into.
    stream.Seek(0, TSeekOrigin::soEnd);
    Decode(target, BmpSource{data, {}});
    return;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(available));
  // A short read trims the buffer to what arrived, and a negative result counts as no bytes.
  bytes.resize(std::size_t(std::max<std::int64_t>(0, stream.Read(bytes.data(), available))));
  Decode(target, BmpSource{bytes, {}});
}

void LoadBitmapPicture(TBitmap& target, std::span<const std::uint8_t> head, std::span<const std::uint8_t> rest) {
  Decode(target, BmpSource{head, rest});
}

void ShowLoadedPicture(TBitmap& target, const std::string& fileName, std::span<const std::uint8_t> head,
                       std::span<const std::uint8_t> rows) {
  // The head alone decides: when it is empty the file is read and rows is ignored.
  if (head.empty())
    LoadBitmapPicture(target, fileName);
  else
    LoadBitmapPicture(target, head, rows);
}

void ShowPicture(TBitmap& target, const GBitmap& image) {
  TPalette palette;
  for (int i = 0; i < PaletteSize; ++i)
    palette[std::size_t(i)] = {image.Palette[i].rgbRed, image.Palette[i].rgbGreen, image.Palette[i].rgbBlue};
  const std::size_t width = std::size_t(PictureWidth(image));
  const std::int32_t height = PictureHeight(image);
  std::vector<std::uint8_t> pixels(width * std::size_t(height));
  // Rows are packed without padding, as TBitmap expects: row y starts at y * width.
  for (std::int32_t y = 0; y < height; ++y) std::copy_n(PictureRow(image, y), width, pixels.data() + std::size_t(y) * width);
  target.Take(PictureWidth(image), height, pf8bit, palette, std::move(pixels));
}
