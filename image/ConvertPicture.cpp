#include "image/ConvertPicture.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "image/ConvertToEightBit.h"
#include "image/GBitmap.h"
#include "platform/Stream.h"

std::vector<std::uint8_t> ConvertedBmpFile(const DecodedPicture& picture, int maxColours, bool dither, int& colours) {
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
  } else {
    // Straight from the decoded pixels: a copy of them would be the largest buffer of all.
    ConvertToEightBit(converted, picture.Pixels.data(), picture.Width, picture.Height, maxColours, dither, 4);
  }
  // The colours the pixels use, as the user would count them in the picture.
  bool used[PaletteEntries] = {};
  const std::size_t stride = std::size_t(picture.Width) + RowFill(std::uint32_t(picture.Width));
  for (std::size_t y = 0; y < std::size_t(picture.Height); ++y)
    for (std::size_t x = 0; x < std::size_t(picture.Width); ++x) used[converted.Pixels[stride * y + x]] = true;
  colours = int(std::count(std::begin(used), std::end(used), true));
  TMemoryStream headers;
  WriteBitmapHeaders(converted, headers);
  std::vector<std::uint8_t> file;
  file.reserve(std::size_t(headers.Size()) + converted.InfoHeader.biSizeImage);
  file.assign(headers.Memory(), headers.Memory() + headers.Size());
  file.insert(file.end(), converted.Pixels.get(), converted.Pixels.get() + converted.InfoHeader.biSizeImage);
  return file;
}
