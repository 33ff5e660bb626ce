#pragma once
// The colour step of an export in each palette mode, with one pass over the pixels to count
// them (when the mode needs counts at all) and one to renumber them.

#include "platform/Bmp.h"
#include "image/GBitmap.h"
#include "image/Progress.h"

// "BMP Palette": leaves the very palette and pixel bytes that CompactPalette(image, 0),
// ReduceColours, CompactPalette(image, 0), SortPaletteByBrightness and PlaceInKitRange
// leave in turn, and calls progress at the same points, once per reduction pass.
void OwnPaletteColourStep(GBitmap& image, const PassProgress& progress = {});

// "Existing FSH Palette": leaves what CompactPalette(image, 0) followed by matching to
// kitPalette leaves.
void KitPaletteColourStep(GBitmap& image, const RGBQUAD (&kitPalette)[PaletteEntries]);
