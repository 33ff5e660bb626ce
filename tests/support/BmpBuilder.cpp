/*
 * Builds pictures in two steps: Bmp8 or RunLengthFill fills a BmpParts with consistent headers,
 * colours and pixels, and BmpBytes lays the parts out as a file. Between the two a test may alter
 * any field, since BmpBytes writes the headers as they stand and corrects nothing.
 */
#include "tests/support/BmpBuilder.h"

#include <cstdlib>
#include <cstring>

namespace testsupport {

BmpParts Bmp8(std::int32_t width, std::int32_t height) {
  BmpParts parts;
  // A negative height, which marks a top-down BMP, keeps its sign in the header but still counts
  // as that many rows here.
  const std::uint32_t rows = static_cast<std::uint32_t>(std::abs(height));
  const std::uint32_t stride = static_cast<std::uint32_t>(width) + RowFill(width);
  parts.file.bfType = BmpSignature;
  parts.file.bfOffBits = PixelOffset;
  parts.file.bfSize = PixelOffset + stride * rows;
  parts.info.biSize = InfoHeaderBytes;
  parts.info.biWidth = width;
  parts.info.biHeight = height;
  parts.info.biPlanes = 1;
  parts.info.biBitCount = 8;
  parts.info.biCompression = BI_RGB;
  parts.info.biSizeImage = stride * rows;
  for (int n = 0; n < PaletteEntries; ++n) {
    const auto v = static_cast<std::uint8_t>(n);
    parts.colourTable.insert(parts.colourTable.end(), {v, v, v, 0});
  }
  parts.pixels.assign(stride * rows, 0);
  for (std::uint32_t y = 0; y < rows; ++y)
    for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(width); ++x)
      parts.pixels[y * stride + x] = static_cast<std::uint8_t>(x + y);
  return parts;
}

BmpParts RunLengthFill(std::int32_t width, std::int32_t height, std::uint16_t bits) {
  BmpParts parts;
  const std::uint32_t colours = 1u << bits;
  for (std::uint32_t n = 0; n < colours; ++n) {
    // Spreads the greys evenly from 0 to 255: with 4 bits there are 16 colours in steps of 17, so
    // entry 15 is 255.
    const auto v = static_cast<std::uint8_t>(n * 255 / (colours - 1));
    parts.colourTable.insert(parts.colourTable.end(), {v, v, v, 0});
  }
  parts.pixels = {0x00, 0x01};  // end of picture
  parts.file.bfType = BmpSignature;
  // The table has only as many entries as the depth allows, 64 bytes for 4 bits, so the pixels
  // start earlier than in a full 256-colour file.
  parts.file.bfOffBits = PaletteOffset + 4 * colours;
  parts.file.bfSize = parts.file.bfOffBits + static_cast<std::uint32_t>(parts.pixels.size());
  parts.info.biSize = InfoHeaderBytes;
  parts.info.biWidth = width;
  parts.info.biHeight = height;
  parts.info.biPlanes = 1;
  parts.info.biBitCount = bits;
  parts.info.biCompression = bits == 8 ? BI_RLE8 : BI_RLE4;
  parts.info.biSizeImage = static_cast<std::uint32_t>(parts.pixels.size());
  parts.info.biClrUsed = colours;
  return parts;
}

std::vector<std::uint8_t> BmpBytes(const BmpParts& parts) {
  std::vector<std::uint8_t> bytes(sizeof parts.file);
  std::memcpy(bytes.data(), &parts.file, sizeof parts.file);
  const auto* info = reinterpret_cast<const std::uint8_t*>(&parts.info);
  bytes.insert(bytes.end(), info, info + sizeof parts.info);
  // A larger information header is filled out with zeros.
  if (parts.info.biSize > sizeof parts.info && parts.info.biSize < 4096)
    bytes.resize(sizeof parts.file + parts.info.biSize, 0);
  bytes.insert(bytes.end(), parts.colourTable.begin(), parts.colourTable.end());
  if (bytes.size() < parts.file.bfOffBits) bytes.resize(parts.file.bfOffBits, 0);
  // bfOffBits rules the layout: a gap before it was filled with zeros above, and headers or
  // colours reaching beyond it are cut off here, so the pixels start exactly there.
  bytes.resize(parts.file.bfOffBits);
  bytes.insert(bytes.end(), parts.pixels.begin(), parts.pixels.end());
  return bytes;
}

}  // namespace testsupport
