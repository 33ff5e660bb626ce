#pragma once
// Bitmaps, pictures and the canvas that scales one bitmap onto another, free of Qt. Pictures
// come into a bitmap decoded (image/BitmapLoad.h decodes BMP files into one).
//
// A bitmap is either 8-bit with a 256-entry colour table (pf8bit) or true colour (pf24bit).
// Rows are held top row first; ScanLine(y) gives row y. SaveToStream writes a BMP image.

#include <array>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/Bmp.h"

class TStream;
class TBitmap;

// A colour as the window system stores it: red in the low byte, then green, then blue.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr std::uint8_t GetRValue(TColor c) { return std::uint8_t(c & 0xFF); }
constexpr std::uint8_t GetGValue(TColor c) { return std::uint8_t((c >> 8) & 0xFF); }
constexpr std::uint8_t GetBValue(TColor c) { return std::uint8_t((c >> 16) & 0xFF); }

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};
constexpr TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }

enum TPixelFormat { pf8bit, pf24bit };

// One colour-table entry; the table of a pf8bit bitmap always has PaletteSize of them.
struct TPaletteEntry {
  std::uint8_t Red = 0, Green = 0, Blue = 0;
  bool operator==(const TPaletteEntry&) const = default;
};
inline constexpr int PaletteSize = 256;
using TPalette = std::array<TPaletteEntry, PaletteSize>;

// The only stretch mode there is: rows and columns are dropped or repeated, never blended.
inline constexpr int COLORONCOLOR = 3;

class TCanvas {
public:
  explicit TCanvas(TBitmap& owner) : owner_(owner) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // Scales the whole source onto rect by nearest-neighbour sampling. Between two pf8bit
  // bitmaps with equal colour tables the index bytes are copied as they are; otherwise
  // each pixel gets the source colour (on a pf8bit target, its nearest table entry).
  void StretchDraw(const TRect& rect, const TBitmap& source);
  int StretchMode() const { return COLORONCOLOR; }
  // The colour of one pixel; clBlack outside the bitmap.
  TColor Pixels(int x, int y) const;

private:
  TBitmap& owner_;
};

class TBitmap {
public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Resizing keeps the pixels that stay inside; new pixels are index 0 or black. Raises
  // Exception for a size whose buffer would exceed MaxBitmapBytes.
  void SetWidth(int width);
  void SetHeight(int height);
  bool Empty() const { return width_ == 0 || height_ == 0; }

  TPixelFormat PixelFormat() const { return format_; }
  // Converts the pixels: to pf8bit by the nearest entry of the current colour table, to
  // pf24bit by looking each index up.
  void SetPixelFormat(TPixelFormat format);

  // The colour table; SetPalette keeps the index bytes of a pf8bit bitmap as they are.
  const TPalette& Palette() const { return palette_; }
  void SetPalette(const TPalette& palette);

  TCanvas* Canvas() { return &canvas_; }
  const TCanvas* Canvas() const { return &canvas_; }

  // Writes a BMP image at the stream's position: for pf8bit a 256-entry table, pixels at
  // 1078, biClrUsed 256, biSizeImage filled in; rows bottom row first with row fill.
  void SaveToStream(TStream& stream) const;

  // Row y, top row first: Width() bytes for pf8bit, 3 * Width() bytes (blue, green, red)
  // for pf24bit.
  std::uint8_t* ScanLine(int y);
  const std::uint8_t* ScanLine(int y) const;
  int BytesPerPixel() const { return format_ == pf8bit ? 1 : 3; }

  // Called after every change of the picture, for the control that shows it.
  void SetOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }

  // Makes the bitmap the given picture, for a picture decoder: pixels hold width x height
  // pixels of the format's size, top row first.
  void Take(int width, int height, TPixelFormat format, const TPalette& palette,
            std::vector<std::uint8_t>&& pixels);
  // Makes the bitmap an 8-bit picture whose rows it reads where they lie: row y at
  // firstRow + y * rowStep. They must stay until the bitmap is changed or goes; the first
  // change takes a copy.
  void View(int width, int height, const TPalette& palette, const std::uint8_t* firstRow, std::ptrdiff_t rowStep);

private:
  friend class TCanvas;
  void Resize(int width, int height);
  void Changed();
  // Row y of the pixels, wherever they lie.
  const std::uint8_t* Row(int y) const;
  // Copies rows the bitmap only reads where they lie into its own pixels, before a change.
  void Own();

  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = pf24bit;
  TPalette palette_;
  std::vector<std::uint8_t> pixels_;
  // Rows read where they lie (View): row y at rows_ + y * rowStep_.
  const std::uint8_t* rows_ = nullptr;
  std::ptrdiff_t rowStep_ = 0;
  TCanvas canvas_;
  std::function<void()> onChange_;
};

// The picture of a TImage; here it always holds a bitmap.
class TPicture {
public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  TBitmap* Bitmap() { return &bitmap_; }
  const TBitmap* Bitmap() const { return &bitmap_; }

private:
  TBitmap bitmap_;
};

// The default colour table of a new bitmap: 3 bits of red, 3 of green, 2 of blue.
TPalette DefaultPalette();
