/*
 * Scans the palette for the entry with the smallest ColourDistance to the given colour.
 */
#include "platform/NearestColour.h"

#include <limits>

#include "platform/ColourDistance.h"

std::uint8_t NearestEntry(const TPalette& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const PackedRgb colour = PackRgb(r, g, b);
  int best = std::numeric_limits<int>::max();
  int index = 0;
  for (int i = 0; i < PaletteSize; ++i) {
    const int d = ColourDistance(PackRgb(palette[i].Red, palette[i].Green, palette[i].Blue), colour);
    // Strictly less, so the lowest index wins a tie between equally near entries.
    if (d < best) {
      best = d;
      index = i;
      if (d == 0) break;
    }
  }
  return std::uint8_t(index);
}
