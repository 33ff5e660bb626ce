/*
 * Checks, measures and creates 8-bit picture records, and finds their rows in either storage
 * order. PictureRow does no bounds checks, so a record should first pass WrittenPictureRefusal or
 * HoldsAllRows.
 */
#include "image/BitmapRows.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/Stream.h"

// Only the headers are written out; the pixels enter as a byte count, so none are copied. A record
// without pixels is measured as headers alone.
BmpRefusal WrittenPictureRefusal(const GBitmap& image) {
  TMemoryStream headers;
  WriteBitmapHeaders(image, headers);
  const std::uint64_t size = std::uint64_t(headers.Size()) + (image.Pixels ? image.InfoHeader.biSizeImage : 0);
  const std::size_t headBytes = std::min<std::size_t>(std::size_t(headers.Size()), BmpLayoutBytes);
  BmpRefusal refusal;
  const BmpLayout layout = ReadBmpLayout({headers.Memory(), headBytes}, size, refusal);
  if (refusal == BmpRefusal::None && !layout.EightBitUncompressed()) return BmpRefusal::NotBmp;
  return refusal;
}

std::int32_t PictureWidth(const GBitmap& image) { return image.InfoHeader.biWidth; }

// The decoder refuses the lowest 32-bit height, which has no positive counterpart, so the negation
// cannot overflow for a picture it takes.
std::int32_t PictureHeight(const GBitmap& image) {
  const std::int32_t height = image.InfoHeader.biHeight;
  return height < 0 ? -height : height;
}

std::uint32_t PictureColours(const GBitmap& image) {
  const std::uint32_t used = image.InfoHeader.biClrUsed;
  return used == 0 || used > PaletteEntries ? PaletteEntries : used;
}

bool HoldsAllRows(const GBitmap& image) {
  const BITMAPINFOHEADER& info = image.InfoHeader;
  if (!image.Pixels || info.biWidth <= 0) return false;
  // Widened before negating, so even the lowest height is handled here, and the product below fits
  // 64 bits.
  const std::uint64_t rows = info.biHeight < 0 ? -std::int64_t(info.biHeight) : std::int64_t(info.biHeight);
  const std::uint64_t rowBytes = std::uint64_t(info.biWidth) + RowFill(std::uint32_t(info.biWidth));
  return rows * rowBytes <= info.biSizeImage;
}

const std::uint8_t* PictureRow(const GBitmap& image, std::int32_t y) {
  const std::size_t rowBytes = std::size_t(image.InfoHeader.biWidth) + RowFill(std::uint32_t(image.InfoHeader.biWidth));
  // y must lie from 0 to the height less 1. In a bottom-up picture of 3 rows, y 0 is stored row 2.
  const std::int32_t stored = image.InfoHeader.biHeight < 0 ? y : PictureHeight(image) - 1 - y;
  return image.Pixels.get() + std::size_t(stored) * rowBytes;
}

std::uint8_t* PictureRow(GBitmap& image, std::int32_t y) {
  return const_cast<std::uint8_t*>(PictureRow(static_cast<const GBitmap&>(image), y));
}

void NewPicture(GBitmap& image, std::int32_t width, std::int32_t height) {
  // Worked out in 32 bits, so the sides must be positive and the sum with PixelOffset must fit. A
  // 5 x 2 picture has rows of 8 bytes, 16 in all.
  const std::uint32_t imageBytes = (std::uint32_t(width) + RowFill(std::uint32_t(width))) * std::uint32_t(height);
  image.FileHeader = {BmpSignature, PixelOffset + imageBytes, 0, 0, PixelOffset};
  image.InfoHeader = {InfoHeaderBytes, width, height, 1, 8, BI_RGB, imageBytes, 0, 0, PaletteEntries, 0};
  std::memset(image.Palette, 0, PaletteBytes);
  image.Pixels = std::make_unique<std::uint8_t[]>(imageBytes);  // zeroed
}
