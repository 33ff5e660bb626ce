#include "image/PlaceInKitRange.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "image/KitRange.h"
#include "image/PixelValues.h"

namespace {
// Only values below this move; a reduction that reached its goal leaves 0..62 in use.
constexpr int MovedValues = KitRangeEntries - 1;
}  // namespace

void PlaceInKitRange(GBitmap& image) {
  // A compare and an add rather than a table; blocks of a fixed length let the compiler
  // move many pixels at once.
  constexpr std::size_t Block = 64;
  auto move = [](std::uint8_t& value) {
    value = static_cast<std::uint8_t>(value < MovedValues ? value + KitRangeStart : value);
  };
  std::uint8_t* pixels = image.Pixels.get();
  const std::size_t count = PixelCount(image);
  std::size_t i = 0;
  for (; i + Block <= count; i += Block)
    for (std::size_t b = 0; b < Block; ++b) move(pixels[i + b]);
  for (; i < count; ++i) move(pixels[i]);
  std::copy(image.Palette, image.Palette + KitRangeEntries, image.Palette + KitRangeStart);
}
