#pragma once
// A decoded picture turned into the 8-bit BMP picture the export takes, the one way every
// front end converts (export --convert, import, palette --set, the page's Convert).

#include <cstdint>
#include <vector>

#include "image/BmpDecode.h"

// The picture's colours (a table's looked up) turned into at most maxColours, dithered when
// asked (ConvertToEightBit), as the file of a BMP picture. Transparency is dropped: every
// pixel keeps its colour, whatever its alpha. colours gets the number of colours the
// pixels use. Expects a picture of at most MaxConvertedPixels pixels.
std::vector<std::uint8_t> ConvertedBmpFile(const DecodedPicture& picture, int maxColours, bool dither, int& colours);
// The same, letting go of the picture's pixels (left empty) as soon as they are converted.
std::vector<std::uint8_t> ConvertedBmpFile(DecodedPicture&& picture, int maxColours, bool dither, int& colours);
