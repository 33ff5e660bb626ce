#pragma once
// Ordering the colour table by brightness.

#include "image/GBitmap.h"

// Sorts all 256 entries into falling red² + green² + blue², keeping entries of equal
// brightness in their order, and renumbers the pixels so each still shows its colour.
void SortPaletteByBrightness(GBitmap& image);
