#pragma once
// Ordering the colour table by brightness.

#include "platform/Bmp.h"
#include "image/GBitmap.h"
#include "image/PixelValues.h"

// Sorts all 256 entries into falling red² + green² + blue², keeping entries of equal
// brightness in their order. Returns each old index's new place.
ValueMap SortEntriesByBrightness(RGBQUAD (&palette)[PaletteEntries]);

// The same on the picture's colour table, renumbering the pixels so each still shows its
// colour.
void SortPaletteByBrightness(GBitmap& image);
