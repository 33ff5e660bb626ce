#pragma once
// Turning a true-colour picture into an 8-bit one of at most 256 colours, the same way
// every time: a picture of 256 colours or fewer keeps them exactly, in ascending order of
// their red, green and blue; any other is cut into 256 colour boxes by median cut over a
// grid of 64 levels a channel, each box taking the average of its pixels' true colours.

#include <cstdint>

#include "image/GBitmap.h"

// The largest picture it takes, in pixels.
inline constexpr std::int64_t MaxConvertedPixels = std::int64_t(64) * 1024 * 1024;

// rgb holds width x height pixels of three bytes (red, green, blue), top row first, rows
// without fill. The image gets the common BMP layout: 40-byte header, 256 colours at 54,
// pixels at 1078, bottom row first with row fill. Expects an image without pixels, sides
// from 1 and at most MaxConvertedPixels pixels.
void ConvertToEightBit(GBitmap& image, const std::uint8_t* rgb, std::int32_t width, std::int32_t height);
