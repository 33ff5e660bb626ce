#pragma once
// The BMP format: its structures exactly as they are stored in a file (little-endian,
// packed) and its constants. image/BmpDecode.h reads them.

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "BMP structures are read and written as raw little-endian bytes");

// The file header alone needs packing: its 32-bit fields sit at offsets 2 and 10. Copy its
// fields by value; never bind a reference or pointer to them.
#pragma pack(push, 1)
struct BITMAPFILEHEADER {
  std::uint16_t bfType;
  std::uint32_t bfSize;
  std::uint16_t bfReserved1;
  std::uint16_t bfReserved2;
  std::uint32_t bfOffBits;
};
#pragma pack(pop)

struct BITMAPINFOHEADER {
  std::uint32_t biSize;
  std::int32_t biWidth;
  std::int32_t biHeight;
  std::uint16_t biPlanes;
  std::uint16_t biBitCount;
  std::uint32_t biCompression;
  std::uint32_t biSizeImage;
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;
  std::uint32_t biClrImportant;
};

struct RGBQUAD {
  std::uint8_t rgbBlue;
  std::uint8_t rgbGreen;
  std::uint8_t rgbRed;
  std::uint8_t rgbReserved;
};

static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(RGBQUAD) == 4);

inline constexpr std::uint16_t BmpSignature = 0x4D42;  // "BM"
inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t BI_RLE8 = 1;
inline constexpr std::uint32_t BI_RLE4 = 2;
inline constexpr int PaletteEntries = 256;
inline constexpr std::uint32_t PaletteBytes = PaletteEntries * sizeof(RGBQUAD);
inline constexpr std::uint32_t InfoHeaderBytes = sizeof(BITMAPINFOHEADER);
inline constexpr std::uint32_t PaletteOffset = sizeof(BITMAPFILEHEADER) + InfoHeaderBytes;  // 54
inline constexpr std::uint32_t PixelOffset = PaletteOffset + PaletteBytes;                  // 1078

inline constexpr std::uint32_t BI_BITFIELDS = 3;
inline constexpr std::uint32_t FileHeaderBytes = sizeof(BITMAPFILEHEADER);  // 14
// An OS/2 1.x information header, with 16-bit width and height and no compression field.
inline constexpr std::uint32_t CoreHeaderBytes = 12;
// Bytes that bring a row of width one-byte pixels to a multiple of 4.
constexpr std::uint32_t RowFill(std::uint32_t width) { return (4 - width % 4) % 4; }

// Largest pixel buffer a decoded picture, and a bitmap, may take.
inline constexpr std::int64_t MaxBitmapBytes = std::int64_t(256) * 1024 * 1024;
// A run-length file of a few bytes can describe a picture of any size, since its pixels are
// not in the file; such a picture may take this much.
inline constexpr std::int64_t MaxRunLengthBitmapBytes = std::int64_t(16) * 1024 * 1024;
