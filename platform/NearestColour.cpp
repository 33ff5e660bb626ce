#include "platform/NearestColour.h"

#include <limits>

namespace {

int ColourDistance(const TPaletteEntry& a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const int dr = int(a.Red) - r, dg = int(a.Green) - g, db = int(a.Blue) - b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

std::uint8_t NearestEntry(const TPalette& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  int best = std::numeric_limits<int>::max();
  int index = 0;
  for (int i = 0; i < PaletteSize; ++i) {
    const int d = ColourDistance(palette[i], r, g, b);
    if (d < best) {
      best = d;
      index = i;
      if (d == 0) break;
    }
  }
  return std::uint8_t(index);
}
