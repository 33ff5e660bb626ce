/*
 * Recolours a picture with a kit file's palette: the table is read, each picture colour is mapped
 * to its nearest kit range entry, the pixels are renumbered and the kit's table replaces the
 * picture's.
 */
#include "image/MatchKitPalette.h"

#include <cstring>

#include "image/KitRange.h"
#include "image/PaletteColour.h"
#include "image/PixelValues.h"
#include "platform/FileStream.h"

Outcome ReadKitPalette(const std::string& kitFileName, RGBQUAD (&kitPalette)[PaletteEntries]) {
  static_assert(sizeof kitPalette == KitPaletteBytes);
  TFileStream file(kitFileName, TFileMode::fmOpenRead);
  file.Seek(KitPaletteOffset, TSeekOrigin::soBeginning);
  const std::int64_t read = file.Read(kitPalette, KitPaletteBytes);
  // Tested before the count, so a system error is reported as itself and not as a kit that is too
  // short.
  if (!file.Ok()) return SystemFailed(file.ErrorText());
  if (read != KitPaletteBytes) return Refused(Problem::KitEndsInPalette);
  return Done();
}

void MatchKitPalette(GBitmap& image, const RGBQUAD (&kitPalette)[PaletteEntries]) {
  ValueMap nearest{};
  for (int i = 0; i < PaletteEntries; ++i) {
    std::int32_t bestDistance = SearchStartDistance;
    for (int k = KitRangeStart; k < PaletteEntries; ++k) {
      const std::int32_t distance = ColourDistance(PackedOf(image.Palette[i]), PackedOf(kitPalette[k]));
      // Strictly less, so on a tie the lowest entry stays.
      if (distance < bestDistance) {
        bestDistance = distance;
        nearest[i] = static_cast<std::uint8_t>(k);
      }
    }
  }
  RemapPixelValues(image, nearest);
  // Replaced only now, because the search above needs the picture's old colours.
  std::memcpy(image.Palette, kitPalette, PaletteBytes);
}

Outcome MatchKitPalette(GBitmap& image, const std::string& kitFileName) {
  RGBQUAD kitPalette[PaletteEntries];
  if (Outcome read = ReadKitPalette(kitFileName, kitPalette); !read) return read;
  MatchKitPalette(image, kitPalette);
  return Done();
}
