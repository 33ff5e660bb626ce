#include "image/MatchKitPalette.h"

#include <cstring>
#include <fstream>

#include "image/KitRange.h"
#include "image/PaletteColour.h"
#include "image/PixelValues.h"

bool ReadKitPalette(const std::string& kitFileName, RGBQUAD (&kitPalette)[PaletteEntries]) {
  static_assert(sizeof kitPalette == KitPaletteBytes);
  std::ifstream file(kitFileName, std::ios::binary);
  if (!file) return false;
  file.seekg(KitPaletteOffset);
  file.read(reinterpret_cast<char*>(kitPalette), KitPaletteBytes);
  return file.gcount() == KitPaletteBytes;
}

void MatchKitPalette(GBitmap& image, const RGBQUAD (&kitPalette)[PaletteEntries]) {
  ValueMap nearest{};
  for (int i = 0; i < PaletteEntries; ++i) {
    std::int32_t bestDistance = SearchStartDistance;
    for (int k = KitRangeStart; k < PaletteEntries; ++k) {
      const std::int32_t distance = ColourDistance(image.Palette[i], kitPalette[k]);
      if (distance < bestDistance) {
        bestDistance = distance;
        nearest[i] = static_cast<std::uint8_t>(k);
      }
    }
  }
  RemapPixelValues(image, nearest);
  std::memcpy(image.Palette, kitPalette, PaletteBytes);
}

bool MatchKitPalette(GBitmap& image, const std::string& kitFileName) {
  RGBQUAD kitPalette[PaletteEntries];
  if (!ReadKitPalette(kitFileName, kitPalette)) return false;
  MatchKitPalette(image, kitPalette);
  return true;
}
