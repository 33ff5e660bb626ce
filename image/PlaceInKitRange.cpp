#include "image/PlaceInKitRange.h"

#include <algorithm>
#include <cstdint>

#include "image/KitRange.h"

namespace {
// Only values below this move; a reduction that reached its goal leaves 0..62 in use.
constexpr int MovedValues = KitRangeEntries - 1;
}  // namespace

ValueMap PlaceEntriesInKitRange(RGBQUAD (&palette)[PaletteEntries]) {
  ValueMap moved = IdentityValueMap();
  for (int v = 0; v < MovedValues; ++v) moved[v] = static_cast<std::uint8_t>(v + KitRangeStart);
  std::copy(palette, palette + KitRangeEntries, palette + KitRangeStart);
  return moved;
}

void PlaceInKitRange(GBitmap& image) { RemapPixelValues(image, PlaceEntriesInKitRange(image.Palette)); }
