#pragma once
// Re-colouring a picture with the colours of a kit file's kit range.

#include <string>

#include "image/GBitmap.h"

// Maps every pixel value to the nearest of the kit palette's entries 192..255 (a tie goes
// to the lowest) and takes over the kit file's whole palette. Returns false, leaving the
// image as it is, when the kit file cannot be opened or ends inside its palette.
bool MatchKitPalette(GBitmap& image, const std::string& kitFileName);
// The same with a kit palette already read.
void MatchKitPalette(GBitmap& image, const RGBQUAD (&kitPalette)[PaletteEntries]);
