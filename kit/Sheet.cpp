/*
 * Works out, in pixels, where the parts of a kit's sheet go, and draws nothing itself. LayOutSheet
 * first measures the slots to size the grid's columns and rows, then walks the rows again to place
 * labels and images, and ends with the palette. Both passes must count the same gaps and label
 * height, or the last images would run into the palette.
 */
#include "kit/Sheet.h"

#include <algorithm>

#include "image/KitRange.h"

namespace {

constexpr int Margin = 16, Gap = 12, LabelGap = 4;
constexpr int ImageRows = 3;

std::string Label(const KitSlot& slot) {
  return std::string(KitImageNames[static_cast<int>(slot.Type)]) + ", level " + std::to_string(slot.Level) + ": " +
         std::to_string(slot.Width) + " x " + std::to_string(slot.Height);
}

}  // namespace

SheetLayout LayOutSheet(const std::string& title, int zoom, const SheetFont& font) {
  const int line = font.Height;
  // Column widths and row heights from the slots they hold.
  std::array<int, KitLevels> columnWidth{};
  std::array<int, ImageRows> rowHeight{};
  for (const KitSlot& slot : KitLayout) {
    int& width = columnWidth[std::size_t(slot.Level)];
    // A label can be wider than its picture: a slot 32 wide at zoom 2 takes 64 pixels, so a
    // 90-pixel label makes the column 90.
    width = std::max({width, int(slot.Width) * zoom, font.Width(Label(slot), false)});
    int& height = rowHeight[std::size_t(slot.Type)];
    height = std::max(height, int(slot.Height) * zoom + line + LabelGap);
  }
  const int paletteWidth = SheetSwatchesPerRow * SheetSwatchSize;
  const std::string rangeLabel =
      "kit range: entries " + std::to_string(KitRangeStart) + " to " + std::to_string(PaletteEntries - 1);
  int gridWidth = Gap * (KitLevels - 1);
  for (const int w : columnWidth) gridWidth += w;
  int gridHeight = 0;
  for (const int h : rowHeight) gridHeight += h + Gap;
  const int paletteTop = Margin + line + Gap + gridHeight + line + LabelGap;

  SheetLayout sheet;
  sheet.Width = 2 * Margin + std::max({gridWidth, paletteWidth + Gap + font.Width(rangeLabel, false),
                                       font.Width(title, true)});
  sheet.Height = paletteTop + PaletteEntries / SheetSwatchesPerRow * SheetSwatchSize + Margin;
  sheet.Texts.push_back({title, Margin, Margin + font.Ascent, true});

  int top = Margin + line + Gap;
  for (int row = 0; row < ImageRows; ++row) {
    int left = Margin;
    for (const KitSlot& slot : KitSlots(static_cast<KitImageType>(row))) {
      sheet.Texts.push_back({Label(slot), left, top + font.Ascent, false});
      sheet.Images.push_back({slot, {left, top + line + LabelGap, int(slot.Width) * zoom, int(slot.Height) * zoom}});
      // Stepping by the column's width, not the image's, lines the levels up across rows, provided
      // KitSlots gives them in level order.
      left += columnWidth[std::size_t(slot.Level)] + Gap;
    }
    top += rowHeight[std::size_t(row)] + Gap;
  }

  sheet.Texts.push_back({"palette", Margin, paletteTop - LabelGap - font.Descent, false});
  sheet.Swatches = {Margin, paletteTop, paletteWidth, PaletteEntries / SheetSwatchesPerRow * SheetSwatchSize};
  // The division counts whole swatch rows, so the range must begin and end on a row boundary:
  // entry 192 lies 12 rows down, 216 pixels, and 64 entries span 4 rows, 72 pixels.
  const int rangeTop = paletteTop + KitRangeStart / SheetSwatchesPerRow * SheetSwatchSize;
  sheet.RangeFrame = {Margin, rangeTop, paletteWidth, KitRangeEntries / SheetSwatchesPerRow * SheetSwatchSize};
  sheet.Texts.push_back({rangeLabel, Margin + paletteWidth + Gap, rangeTop + font.Ascent, false, SheetRangeMark});
  return sheet;
}
