#pragma once
// Turning a true-colour picture into an 8-bit one of at most 256 colours (or fewer, when
// asked), the same way every time: a picture of no more distinct colours than the limit
// keeps them exactly, in ascending order of their red, green and blue; any other gets the
// palette of the quantiser (image/Quantise.h) in the same order, and each pixel the nearest
// palette colour, or with dithering the colour that Floyd-Steinberg error diffusion gives
// (image/Dither.h).

#include <cstdint>

#include "image/GBitmap.h"
#include "image/KitRange.h"

// The largest picture it takes, in pixels.
inline constexpr std::int64_t MaxConvertedPixels = std::int64_t(64) * 1024 * 1024;

// The limit for a picture whose own colours the export will use ("BMP Palette"): the kit
// range holds 64 entries, and the reduction stops below 64 colours, so a picture of at most
// 63 finds nothing to merge and the kit gets exactly its colours.
inline constexpr int OwnPaletteColours = KitRangeEntries - 1;

// rgb holds width x height pixels of pixelBytes bytes (3: red, green, blue; 4: a fourth
// after them, which takes no part), top row first, rows without fill. The image gets the common BMP layout: 40-byte header, 256 colours at 54,
// pixels at 1078, bottom row first with row fill (0); entries past the colours are all-zero.
// maxColours from 1 to 256. Expects an image without pixels, sides from 1 and at most
// MaxConvertedPixels pixels.
void ConvertToEightBit(GBitmap& image, const std::uint8_t* rgb, std::int32_t width, std::int32_t height,
                       int maxColours, bool dither = false, int pixelBytes = 3);
// At most 256 colours, without dithering.
void ConvertToEightBit(GBitmap& image, const std::uint8_t* rgb, std::int32_t width, std::int32_t height);
