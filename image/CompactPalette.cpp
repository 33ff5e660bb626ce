/*
 * Packs the palette entries in use together and renumbers the pixels to match, leaving them alone
 * when CompactEntries refuses.
 */
#include "image/CompactPalette.h"

#include "image/PixelValues.h"

void CompactPalette(GBitmap& image, std::uint8_t first) {
  ValueMap renumber;
  if (!CompactEntries(image.Palette, ValuesInUse(image), first, renumber))
    return;
  RemapPixelValues(image, renumber);
}

std::int32_t CountUsedColours(const GBitmap& image) {
  return CountValuesInUse(ValuesInUse(image));
}
