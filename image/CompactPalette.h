#pragma once
// Moving the colours in use to the front of the colour table, and counting them.

#include <cstdint>

#include "image/GBitmap.h"

// Moves the colours that pixels use to entries first, first + 1, ... in order of their old
// indices, clears every other entry and renumbers the pixels, so the picture looks the
// same. Equal colours stay separate entries. When the colours in use do not fit between
// first and 255 the image is left as it is.
void CompactPalette(GBitmap& image, std::uint8_t first);

// How many of the values 0..254 occur among the pixels (row fill included).
std::int32_t CountUsedColours(const GBitmap& image);
