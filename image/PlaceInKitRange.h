#pragma once
// Moving a reduced picture into the kit range of the palette.

#include "image/GBitmap.h"

// Pixel values 0..62 move up by 192 (to 192..254); 63 and above stay. Entries 0..63 are
// copied over entries 192..255 and themselves left as they are.
void PlaceInKitRange(GBitmap& image);
