#include "image/ConvertPicture.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "image/ConvertToEightBit.h"
#include "image/GBitmap.h"
#include "platform/Stream.h"

namespace {

std::vector<std::uint8_t> Converted(const DecodedPicture& picture, DecodedPicture* done, int maxColours, bool dither,
                                    int& colours) {
  GBitmap converted;
  if (picture.Indexed) {
    const std::size_t count = std::size_t(picture.Width) * std::size_t(picture.Height);
    std::vector<std::uint8_t> rgb(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
      const RGBQUAD e = ColourOf(picture, picture.Pixels[i]);
      std::uint8_t* out = &rgb[3 * i];
      out[0] = e.rgbRed, out[1] = e.rgbGreen, out[2] = e.rgbBlue;
    }
    ConvertToEightBit(converted, rgb.data(), picture.Width, picture.Height, maxColours, dither);
  } else if (dither && done) {
    // The ditherer takes three bytes a pixel: packed where the four lay, not in a copy.
    std::uint8_t* p = done->Pixels.data();
    const std::size_t count = std::size_t(picture.Width) * std::size_t(picture.Height);
    for (std::size_t i = 0; i < count; ++i) std::memmove(p + 3 * i, p + 4 * i, 3);
    ConvertToEightBit(converted, p, picture.Width, picture.Height, maxColours, dither, 3);
  } else {
    // Straight from the decoded pixels: a copy of them would be the largest buffer of all.
    ConvertToEightBit(converted, picture.Pixels.data(), picture.Width, picture.Height, maxColours, dither, 4);
  }
  // Let go of the picture before the file is made beside the converted pixels.
  if (done) *done = {};
  // The colours the pixels use, as the user would count them in the picture.
  bool used[PaletteEntries] = {};
  const std::size_t width = std::size_t(converted.InfoHeader.biWidth), height = std::size_t(converted.InfoHeader.biHeight);
  const std::size_t stride = width + RowFill(std::uint32_t(width));
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) used[converted.Pixels[stride * y + x]] = true;
  colours = int(std::count(std::begin(used), std::end(used), true));
  TMemoryStream headers;
  WriteBitmapHeaders(converted, headers);
  std::vector<std::uint8_t> file;
  file.reserve(std::size_t(headers.Size()) + converted.InfoHeader.biSizeImage);
  file.assign(headers.Memory(), headers.Memory() + headers.Size());
  file.insert(file.end(), converted.Pixels.get(), converted.Pixels.get() + converted.InfoHeader.biSizeImage);
  return file;
}

}  // namespace

std::vector<std::uint8_t> ConvertedBmpFile(const DecodedPicture& picture, int maxColours, bool dither, int& colours) {
  return Converted(picture, nullptr, maxColours, dither, colours);
}

std::vector<std::uint8_t> ConvertedBmpFile(DecodedPicture&& picture, int maxColours, bool dither, int& colours) {
  return Converted(picture, &picture, maxColours, dither, colours);
}
