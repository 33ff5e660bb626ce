#pragma once
// One 8-bit colour-indexed picture in the shape of a BMP file: its two headers, a colour
// table of 256 entries and the pixel bytes in BMP row order (bottom row first, each row
// filled to a multiple of 4 bytes).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bmp.h"
#include "platform/Outcome.h"

class TStream;

struct GBitmap {
  BITMAPFILEHEADER FileHeader;
  BITMAPINFOHEADER InfoHeader;
  RGBQUAD Palette[PaletteEntries];
  // Exactly InfoHeader.biSizeImage bytes when present.
  std::unique_ptr<std::uint8_t[]> Pixels;

  GBitmap();
  ~GBitmap();
  GBitmap(const GBitmap&) = delete;
  GBitmap& operator=(const GBitmap&) = delete;
};

// The file's first bytes before its pixels that LoadBitmapFile keeps, at most: enough for
// the headers and colour table of any common picture.
inline constexpr std::uint32_t BitmapHeadLimit = 64 * 1024;

// Reads an 8-bit uncompressed BMP file into a record without pixels. Failed when the file
// cannot be opened (the record as it was); not eight-bit for any other picture, and refused
// for a damaged one, with the message in the user's words (the record keeping the file's
// headers and colour table but no pixels). With head, an accepted file's bytes before its
// pixels go there too, when there are no more than BitmapHeadLimit of them.
Outcome LoadBitmapFile(GBitmap& image, const std::string& fileName, std::vector<std::uint8_t>* head = nullptr);
// Reads a BMP image that starts at position 0 of the stream. Shows no message; pixel data
// that the stream does not fully hold leaves the record without pixels.
void ReadBitmapStream(GBitmap& image, TStream& stream);
// Writes the record as a BMP image at the stream's position: headers, 1024 colour bytes at
// 54, pixels at 1078.
void WriteBitmapStream(const GBitmap& image, TStream& stream);
// The same without the pixels: the 1078 bytes before them.
void WriteBitmapHeaders(const GBitmap& image, TStream& stream);
void ReleasePixels(GBitmap& image);
