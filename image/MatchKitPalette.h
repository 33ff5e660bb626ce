#pragma once
// Re-colouring a picture with the colours of a kit file's kit range.

#include <string>

#include "platform/Bmp.h"
#include "image/GBitmap.h"
#include "platform/Outcome.h"

// Reads the 256-entry palette of a kit file; not done when the file cannot be read or ends
// inside its palette.
Outcome ReadKitPalette(const std::string& kitFileName, RGBQUAD (&kitPalette)[PaletteEntries]);

// Maps every pixel value to the nearest of the kit palette's entries 192..255 (a tie goes
// to the lowest) and takes over the whole kit palette.
void MatchKitPalette(GBitmap& image, const RGBQUAD (&kitPalette)[PaletteEntries]);

// The same with the palette of a kit file; not done, the image left as it is, when the kit
// file cannot supply its palette.
Outcome MatchKitPalette(GBitmap& image, const std::string& kitFileName);
