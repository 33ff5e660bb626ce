#pragma once
// Builds BMP file bytes for tests: headers as given, the colour table, then the pixels at
// bfOffBits.

#include <cstdint>
#include <vector>

#include "platform/Bmp.h"

namespace testsupport {

struct BmpParts {
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  std::vector<std::uint8_t> colourTable;  // placed right behind the information header
  std::vector<std::uint8_t> pixels;       // placed at file.bfOffBits
};

// An uncompressed 8-bit picture of the common layout: 256 colours at 54, pixels at 1078,
// biSizeImage filled in. Colour n is grey n; pixels hold (x + y) mod 256 with row fill 0.
BmpParts Bmp8(std::int32_t width, std::int32_t height);

// A run-length picture of 4 or 8 bits whose data is only the end-of-picture mark: a decoder
// fills it out to its full size, so a hundred bytes can describe millions of pixels.
BmpParts RunLengthFill(std::int32_t width, std::int32_t height, std::uint16_t bits);

std::vector<std::uint8_t> BmpBytes(const BmpParts& parts);

}  // namespace testsupport
