#include "image/SortPalette.h"

#include <algorithm>
#include <array>

#include "image/PaletteColour.h"

// A stable sort gives the very order that adjacent exchanges of strictly darker-before-
// brighter entries end in; the pixels then need one renumbering, not one per exchange.
ValueMap SortEntriesByBrightness(RGBQUAD (&palette)[PaletteEntries]) {
  std::array<std::uint8_t, PaletteEntries> order = IdentityValueMap();  // old index by new place
  std::stable_sort(order.begin(), order.end(), [&palette](std::uint8_t a, std::uint8_t b) {
    return Brightness(palette[a]) > Brightness(palette[b]);
  });

  RGBQUAD sorted[PaletteEntries];
  ValueMap newPlace;
  for (int place = 0; place < PaletteEntries; ++place) {
    sorted[place] = palette[order[place]];
    newPlace[order[place]] = static_cast<std::uint8_t>(place);
  }
  std::copy(sorted, sorted + PaletteEntries, palette);
  return newPlace;
}

void SortPaletteByBrightness(GBitmap& image) {
  RemapPixelValues(image, SortEntriesByBrightness(image.Palette));
}
