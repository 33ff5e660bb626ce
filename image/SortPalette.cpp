#include "image/SortPalette.h"

#include <algorithm>
#include <array>

#include "image/PaletteColour.h"
#include "image/PixelValues.h"

// A stable sort gives the very order that adjacent exchanges of strictly darker-before-
// brighter entries end in; the pixels then need one renumbering, not one per exchange.
void SortPaletteByBrightness(GBitmap& image) {
  std::array<std::uint8_t, PaletteEntries> order = IdentityValueMap();  // old index by new place
  std::stable_sort(order.begin(), order.end(), [&image](std::uint8_t a, std::uint8_t b) {
    return Brightness(image.Palette[a]) > Brightness(image.Palette[b]);
  });

  RGBQUAD sorted[PaletteEntries];
  ValueMap newPlace;
  for (int place = 0; place < PaletteEntries; ++place) {
    sorted[place] = image.Palette[order[place]];
    newPlace[order[place]] = static_cast<std::uint8_t>(place);
  }
  std::copy(sorted, sorted + PaletteEntries, image.Palette);
  RemapPixelValues(image, newPlace);
}
