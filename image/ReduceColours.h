#pragma once
// Merging near colours of a picture's own palette until it fits the kit range.

#include "platform/Bmp.h"
#include "image/GBitmap.h"
#include "image/PixelValues.h"
#include "image/Progress.h"

// Merges near colours of palette pass after pass, with a growing distance threshold and a
// growing share limit, until fewer than 64 of the values 0..254 are in use (or the threshold
// runs out), compacting the palette after each pass and calling progress once per pass. counts are the pixels holding each value; the
// result maps every value to its value after the reduction. Without pixels (every count
// 0) the palette is left as it is and the map is the identity.
ValueMap ReduceColourTable(RGBQUAD (&palette)[PaletteEntries], const ValueCounts& counts,
                           const PassProgress& progress = {});

// The same on the picture's own palette and pixels. A picture without pixels is left as it
// is.
void ReduceColours(GBitmap& image, const PassProgress& progress = {});
