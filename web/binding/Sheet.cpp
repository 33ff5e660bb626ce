#include "Sheet.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "JsBytes.h"
#include "image/KitRange.h"
#include "kit/Fsh.h"

using emscripten::val;

namespace {

constexpr int Zoom = 4;
constexpr int Margin = 16, Gap = 12, LabelGap = 4;
constexpr int SwatchSize = 18, SwatchesPerRow = 16;
constexpr int FrameWidth = 1, RangeFrameWidth = 2;
constexpr int FontPixels = 13;
constexpr const char* FontFamily = "\"Liberation Sans\", Arial, sans-serif";
constexpr const char* Background = "#f4f4f4";
constexpr const char* Ink = "#202020";
constexpr const char* Frame = "#909090";
constexpr const char* RangeMark = "#d02020";

struct Metrics {
  int width, ascent, descent;
};

std::string Label(const KitSlot& slot) {
  return std::string(KitImageNames[static_cast<int>(slot.Type)]) + ", level " + std::to_string(slot.Level) + ": " +
         std::to_string(slot.Width) + " x " + std::to_string(slot.Height);
}

val Box(const char* kind, int x, int y, int width, int height) {
  val item = val::object();
  item.set("kind", std::string(kind));
  item.set("x", x);
  item.set("y", y);
  item.set("width", width);
  item.set("height", height);
  return item;
}

}  // namespace

val SheetLayout(const std::string& title, const val& kitBytes, const val& measure) {
  const std::vector<std::uint8_t> kit = FromJs(kitBytes);
  const auto metrics = [&](const std::string& text, bool bold) {
    const val m = measure(text, bold);
    return Metrics{m["width"].as<int>(), m["ascent"].as<int>(), m["descent"].as<int>()};
  };
  const Metrics font = metrics("Mg", false);
  const int line = font.ascent + font.descent;

  std::array<int, KitLevels> columnWidth{};
  std::array<int, 3> rowHeight{};
  for (const KitSlot& slot : KitLayout) {
    int& width = columnWidth[std::size_t(slot.Level)];
    width = std::max({width, int(slot.Width) * Zoom, metrics(Label(slot), false).width});
    int& height = rowHeight[std::size_t(slot.Type)];
    height = std::max(height, int(slot.Height) * Zoom + line + LabelGap);
  }
  const int paletteWidth = SwatchesPerRow * SwatchSize;
  const std::string rangeLabel =
      "kit range: entries " + std::to_string(KitRangeStart) + " to " + std::to_string(PaletteEntries - 1);
  int gridWidth = Gap * (KitLevels - 1);
  for (const int w : columnWidth) gridWidth += w;
  const int width = 2 * Margin + std::max({gridWidth, paletteWidth + Gap + metrics(rangeLabel, false).width,
                                           metrics(title, true).width});
  int gridHeight = 0;
  for (const int h : rowHeight) gridHeight += h + Gap;
  const int paletteTop = Margin + line + Gap + gridHeight + line + LabelGap;
  const int height = paletteTop + PaletteEntries / SwatchesPerRow * SwatchSize + Margin;

  val items = val::array();
  const auto push = [&](val item) { items.call<void>("push", item); };
  const auto fill = [&](int x, int y, int w, int h, const std::string& colour) {
    val item = Box("fill", x, y, w, h);
    item.set("colour", colour);
    push(item);
  };
  const auto frame = [&](int x, int y, int w, int h, const char* colour, int lineWidth) {
    val item = Box("frame", x, y, w, h);
    item.set("colour", std::string(colour));
    item.set("line", lineWidth);
    push(item);
  };
  const auto text = [&](int x, int baseline, const std::string& words, bool bold) {
    val item = Box("text", x, baseline, 0, 0);
    item.set("text", words);
    item.set("bold", bold);
    item.set("colour", std::string(Ink));
    push(item);
  };

  fill(0, 0, width, height, Background);
  text(Margin, Margin + font.ascent, title, true);
  int top = Margin + line + Gap;
  for (int row = 0; row < 3; ++row) {
    int left = Margin;
    for (const KitSlot& slot : KitSlots(static_cast<KitImageType>(row))) {
      text(left, top + font.ascent, Label(slot), false);
      const int x = left, y = top + line + LabelGap, w = int(slot.Width) * Zoom, h = int(slot.Height) * Zoom;
      val image = Box("image", x, y, w, h);
      image.set("slot", int(&slot - KitLayout.data()));
      push(image);
      frame(x - FrameWidth, y - FrameWidth, w + 2 * FrameWidth, h + 2 * FrameWidth, Frame, FrameWidth);
      left += columnWidth[std::size_t(slot.Level)] + Gap;
    }
    top += rowHeight[std::size_t(row)] + Gap;
  }
  text(Margin, paletteTop - LabelGap - font.descent, "palette", false);
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(kit, palette);
  for (int i = 0; i < PaletteEntries; ++i) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue);
    fill(Margin + i % SwatchesPerRow * SwatchSize, paletteTop + i / SwatchesPerRow * SwatchSize, SwatchSize, SwatchSize,
         colour);
  }
  const int rangeTop = paletteTop + KitRangeStart / SwatchesPerRow * SwatchSize;
  frame(Margin - RangeFrameWidth / 2, rangeTop - RangeFrameWidth / 2, paletteWidth + RangeFrameWidth,
        KitRangeEntries / SwatchesPerRow * SwatchSize + RangeFrameWidth, RangeMark, RangeFrameWidth);
  text(Margin + paletteWidth + Gap, rangeTop + font.ascent, rangeLabel, false);

  val sheet = val::object();
  sheet.set("width", width);
  sheet.set("height", height);
  sheet.set("fontPixels", FontPixels);
  sheet.set("fontFamily", std::string(FontFamily));
  sheet.set("items", items);
  return sheet;
}

val SheetFont() {
  val font = val::object();
  font.set("pixels", FontPixels);
  font.set("family", std::string(FontFamily));
  return font;
}
