#include "image/PlaceInKitRange.h"

#include <algorithm>

#include "image/KitRange.h"
#include "image/PixelValues.h"

namespace {
// Only values below this move; a reduction that reached its goal leaves 0..62 in use.
constexpr int MovedValues = KitRangeEntries - 1;
}  // namespace

void PlaceInKitRange(GBitmap& image) {
  ValueMap moved = IdentityValueMap();
  for (int v = 0; v < MovedValues; ++v) moved[v] = static_cast<std::uint8_t>(v + KitRangeStart);
  RemapPixelValues(image, moved);
  std::copy(image.Palette, image.Palette + KitRangeEntries, image.Palette + KitRangeStart);
}
