#pragma once
// The rows of a picture record as a decoder of the record written as a BMP image sees them,
// and a new record to fill.

#include <cstdint>

#include "image/BmpDecode.h"
#include "image/GBitmap.h"

// Why the record, written by WriteBitmapStream, is no 8-bit picture the decoder takes;
// None when it is: then its rows are its first |biHeight| rows of biWidth + row fill bytes.
BmpRefusal WrittenPictureRefusal(const GBitmap& image);

// Sides of a picture the decoder takes.
std::int32_t PictureWidth(const GBitmap& image);
std::int32_t PictureHeight(const GBitmap& image);
// The colours its table holds: biClrUsed, or 256 where that says 0 or more than 256. The
// entries past them are no colours of the picture, whatever the record holds there.
std::uint32_t PictureColours(const GBitmap& image);

// Whether the record's pixel bytes hold every row of its picture, the rows PictureRow gives.
bool HoldsAllRows(const GBitmap& image);

// Row y of such a picture, counted from the top row whichever way the record stores them.
const std::uint8_t* PictureRow(const GBitmap& image, std::int32_t y);
std::uint8_t* PictureRow(GBitmap& image, std::int32_t y);

// Makes the record an 8-bit picture of width x height in the common layout (40-byte header,
// 256 colours at 54, rows bottom row first at 1078), every pixel and colour 0.
void NewPicture(GBitmap& image, std::int32_t width, std::int32_t height);
