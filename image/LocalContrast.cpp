/*
 * Compares each pixel with its right and lower neighbours and raises the maximum of both pixels of
 * the pair, so a value is final only once the scan has passed the pixel itself.
 */
#include "image/LocalContrast.h"

#include <algorithm>
#include <cstdlib>

std::vector<std::uint16_t> LocalContrast(const std::uint8_t* rgb, std::size_t width, std::size_t height) {
  std::vector<std::uint16_t> contrast(width * height, 0);
  const auto difference = [&](std::size_t a, std::size_t b) {
    const std::uint8_t* p = rgb + 3 * a;
    const std::uint8_t* q = rgb + 3 * b;
    return std::uint16_t(std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]));
  };
  // Each pair of neighbours once, across and down.
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t i = y * width + x;
      // In the last column i + 1 would be the first pixel of the next row, which is no neighbour.
      if (x + 1 < width) {
        const std::uint16_t d = difference(i, i + 1);
        contrast[i] = std::max(contrast[i], d);
        contrast[i + 1] = std::max(contrast[i + 1], d);
      }
      if (y + 1 < height) {
        const std::uint16_t d = difference(i, i + width);
        contrast[i] = std::max(contrast[i], d);
        contrast[i + width] = std::max(contrast[i + width], d);
      }
    }
  return contrast;
}
