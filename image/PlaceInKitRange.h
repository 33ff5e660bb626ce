#pragma once
// Moving a reduced picture into the kit range of the palette.

#include "platform/Bmp.h"
#include "image/GBitmap.h"
#include "image/PixelValues.h"

// Entries 0..63 are copied over entries 192..255 and themselves left as they are. Returns
// the map that moves values 0..62 up by 192 (to 192..254) and keeps 63 and above.
ValueMap PlaceEntriesInKitRange(RGBQUAD (&palette)[PaletteEntries]);

// The same on the picture's colour table and pixels.
void PlaceInKitRange(GBitmap& image);
