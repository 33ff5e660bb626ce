/*
 * Reads the headers of a BMP file into one BmpHeaders, for both the OS/2 and the Windows layout.
 * It rejects nothing: a wrong signature or a short file shows only in the fields, for the caller
 * to judge.
 */
#include "platform/Bmp.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"

namespace {

// Where the fields of an OS/2 1.x header sit in the file.
constexpr std::size_t CoreWidthAt = 18, CoreHeightAt = 20, CorePlanesAt = 22, CoreBitCountAt = 24;

}  // namespace

BmpHeaders ReadBmpHeaders(const std::uint8_t* bytes, std::size_t size) {
  BmpHeaders headers;
  // Copies only what the file holds: of 30 bytes, 16 reach Info. Testing at first keeps size - at
  // from wrapping round.
  const auto copy = [&](std::size_t at, void* to, std::size_t count) {
    if (at < size) std::memcpy(to, bytes + at, std::min(count, size - at));
  };
  copy(0, &headers.File, sizeof headers.File);
  copy(FileHeaderBytes, &headers.Info, sizeof headers.Info);
  const BITMAPINFOHEADER& info = headers.Info;
  headers.Signature = size >= 2 && ReadLittle(bytes, size, 0, 2) == BmpSignature;
  headers.Core = info.biSize == CoreHeaderBytes;
  // The fields are read from the file again because biWidth, four bytes at offset 18, spans both
  // the 16-bit width and height.
  if (headers.Core) {
    headers.Width = ReadLittle(bytes, size, CoreWidthAt, 2);
    headers.Height = ReadLittle(bytes, size, CoreHeightAt, 2);
    headers.Planes = std::uint16_t(ReadLittle(bytes, size, CorePlanesAt, 2));
    headers.BitCount = std::uint16_t(ReadLittle(bytes, size, CoreBitCountAt, 2));
    return headers;
  }
  headers.Width = info.biWidth;
  headers.Height = info.biHeight;
  headers.Planes = info.biPlanes;
  headers.BitCount = info.biBitCount;
  headers.Compression = info.biCompression;
  if (info.biCompression == BI_BITFIELDS)
    for (std::size_t c = 0; c < 3; ++c)
      headers.Masks[c] = ReadLittle(bytes, size, BitFieldsOffset + 4 * c, 4);
  return headers;
}
