#pragma once
// Where velmora-kit show and the page draw a kit's sheet: its nine images enlarged, each
// with its name and size, in three rows (front, back, sleeve) by three levels, and below
// them the 256 palette entries as swatches with the kit range marked. Both draw from this
// one layout with their own painter; only the text widths are theirs.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/Fsh.h"

inline constexpr int SheetDefaultZoom = 4;
inline constexpr int SheetMaxZoom = 16;
inline constexpr int SheetFontPixels = 13;
inline constexpr int SheetSwatchSize = 18;
inline constexpr int SheetSwatchesPerRow = 16;
inline constexpr int SheetFrameWidth = 1;
inline constexpr int SheetRangeFrameWidth = 2;

struct SheetColour {
  std::uint8_t Red, Green, Blue;
};
inline constexpr SheetColour SheetBackground{0xf4, 0xf4, 0xf4};
inline constexpr SheetColour SheetInk{0x20, 0x20, 0x20};
inline constexpr SheetColour SheetFrame{0x90, 0x90, 0x90};
inline constexpr SheetColour SheetRangeMark{0xd0, 0x20, 0x20};

struct SheetRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// A line of text from Left at its baseline.
struct SheetText {
  std::string Text;
  int Left = 0, Baseline = 0;
  bool Bold = false;
  SheetColour Colour = SheetInk;
};

// One slot's pixels scaled without smoothing onto Place, framed in SheetFrame one pixel
// outside it on the left and top and on its last row and column.
struct SheetImage {
  KitSlot Slot;
  SheetRect Place;
};

struct SheetLayout {
  int Width = 0, Height = 0;  // filled with SheetBackground
  std::vector<SheetText> Texts;
  std::vector<SheetImage> Images;
  SheetRect Swatches;    // entry i at column i % SheetSwatchesPerRow, row i / SheetSwatchesPerRow
  SheetRect RangeFrame;  // drawn in SheetRangeMark, SheetRangeFrameWidth wide
};

// The painter's font, SheetFontPixels high, plain or bold.
struct SheetFont {
  int Ascent = 0, Descent = 0, Height = 0;
  std::function<int(const std::string& text, bool bold)> Width;
};

SheetLayout LayOutSheet(const std::string& title, int zoom, const SheetFont& font);
