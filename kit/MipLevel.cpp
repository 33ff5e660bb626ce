/*
 * Shrinks or enlarges a picture's colour indices to a requested size by picking one source pixel
 * for each target pixel, then pairs the bytes with an offset as a write.
 */
#include "kit/MipLevel.h"

#include "image/BitmapRows.h"

namespace {

// The source pixel under the centre of target pixel at of count, along a side of source.
std::size_t Under(std::uint32_t at, std::uint32_t count, std::int32_t source) {
  // The doubled terms keep the half-pixel centre in whole numbers: 8 source pixels onto 4 give 1,
  // 3, 5, 7, and 2 onto 4 give 0, 0, 1, 1.
  return std::size_t((2 * std::int64_t(at) + 1) * source / (2 * std::int64_t(count)));
}

}  // namespace

std::vector<std::uint8_t> ScaledIndices(const GBitmap& image, std::uint32_t width, std::uint32_t height) {
  const std::int32_t sourceWidth = PictureWidth(image), sourceHeight = PictureHeight(image);
  std::vector<std::uint8_t> scaled(std::size_t(width) * height);
  if (sourceWidth <= 0 || sourceHeight <= 0) return scaled;
  std::vector<std::size_t> column(width);
  for (std::uint32_t x = 0; x < width; ++x) column[x] = Under(x, width, sourceWidth);
  std::uint8_t* out = scaled.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = PictureRow(image, std::int32_t(Under(y, height, sourceHeight)));
    for (std::uint32_t x = 0; x < width; ++x) *out++ = in[column[x]];
  }
  return scaled;
}

KitRange RenderMipLevel(const GBitmap& image, std::uint32_t width, std::uint32_t height, std::int32_t offset) {
  return {offset, ScaledIndices(image, width, height)};
}
