#pragma once
// Merging near colours of a picture's own palette until it fits the kit range.

#include "image/GBitmap.h"

// Merges near colours pass after pass, with a growing distance threshold and a growing
// share limit, until fewer than 64 of the values 0..254 are in use (or the threshold runs
// out), compacting the palette after each pass and letting the platform dispatch pending
// window messages once per pass. A picture without pixels is left as it is.
void ReduceColours(GBitmap& image);
