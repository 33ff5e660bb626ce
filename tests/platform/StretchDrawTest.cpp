// StretchDraw: nearest-neighbour scaling that keeps index bytes between 8-bit bitmaps
// sharing one colour table, and draws by colour otherwise.

#include <gtest/gtest.h>

#include <set>

#include "platform/graphics/Graphics.h"

namespace {

// A pf8bit bitmap whose index at (x, y) is given, with palette as its table.
template <class IndexAt>
void Make(TBitmap& bitmap, int width, int height, const TPalette& palette, IndexAt index) {
  bitmap.SetPixelFormat(pf8bit);
  bitmap.SetWidth(width);
  bitmap.SetHeight(height);
  bitmap.SetPalette(palette);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap.ScanLine(y)[x] = std::uint8_t(index(x, y));
}

TPalette Greys() {
  TPalette palette;
  for (int n = 0; n < PaletteSize; ++n) palette[n] = {std::uint8_t(n), std::uint8_t(n), std::uint8_t(n)};
  return palette;
}

// Renders source at width x height the way the kit renderer does.
std::vector<std::vector<int>> Scaled(const TBitmap& source, int width, int height) {
  TBitmap scaled;
  scaled.SetWidth(width);
  scaled.SetHeight(height);
  scaled.SetPixelFormat(pf8bit);
  scaled.SetPalette(source.Palette());
  scaled.Canvas()->StretchDraw(Rect(0, 0, width, height), source);
  std::vector<std::vector<int>> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[std::size_t(y)].assign(scaled.ScanLine(y), scaled.ScanLine(y) + width);
  return rows;
}

TEST(StretchDraw, EnlargingRepeats) {
  TBitmap source;
  Make(source, 2, 2, Greys(), [](int x, int y) { return 10 * y + x; });
  const std::vector<std::vector<int>> want = {
      {0, 0, 1, 1}, {0, 0, 1, 1}, {10, 10, 11, 11}, {10, 10, 11, 11}};
  EXPECT_EQ(Scaled(source, 4, 4), want);
}

TEST(StretchDraw, ReducingDrops) {
  TBitmap source;
  Make(source, 4, 4, Greys(), [](int x, int y) { return 10 * y + x; });
  const auto scaled = Scaled(source, 2, 2);
  // Each kept pixel is one of the source's, from its own quarter; nothing is blended.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      const int v = scaled[std::size_t(y)][std::size_t(x)];
      EXPECT_EQ(v / 10 / 2, y);
      EXPECT_EQ(v % 10 / 2, x);
    }
  EXPECT_EQ(scaled, Scaled(source, 2, 2));
}

TEST(StretchDraw, AnotherAspectStretchesOverTheWholeTarget) {
  // 200 x 100: left half index 1, right half index 2, top rows 4, bottom rows 3.
  TBitmap source;
  Make(source, 200, 100, Greys(),
       [](int x, int y) { return y < 3 ? 4 : y >= 97 ? 3 : x < 100 ? 1 : 2; });
  const auto scaled = Scaled(source, 64, 48);
  for (int y = 1; y < 47; ++y) {
    EXPECT_EQ(scaled[std::size_t(y)][0], 1);
    EXPECT_EQ(scaled[std::size_t(y)][31], 1);
    EXPECT_EQ(scaled[std::size_t(y)][32], 2);
    EXPECT_EQ(scaled[std::size_t(y)][63], 2);
  }
  // The first and last rows reach the source's edges: no cropping, no border.
  EXPECT_EQ(scaled[0][0], 4);
  EXPECT_EQ(scaled[47][63], 3);
}

TEST(StretchDraw, KeepsIndicesWhenTheTableHoldsAColourTwice) {
  // As after an export: entries 0..191 black, the kit range with repeated colours.
  TPalette palette{};
  for (int n = 192; n < PaletteSize; ++n) palette[n] = {std::uint8_t(n % 2 * 255), 0, 0};
  TBitmap source;
  Make(source, 64, 8, palette, [](int x, int) { return 192 + x; });
  const auto scaled = Scaled(source, 100, 100);
  std::set<int> seen;
  for (const auto& row : scaled) seen.insert(row.begin(), row.end());
  EXPECT_GE(*seen.begin(), 192);
  EXPECT_EQ(seen.size(), 64u);  // every kit index survives, none collapses to a lower one
}

TEST(StretchDraw, DifferentTablesDrawByColour) {
  TBitmap source;
  TPalette sourcePalette{};
  sourcePalette[5] = {0, 0, 255};
  Make(source, 2, 1, sourcePalette, [](int x, int) { return x == 0 ? 5 : 0; });

  TBitmap target;
  TPalette targetPalette{};
  targetPalette[7] = {0, 0, 250};
  Make(target, 2, 1, targetPalette, [](int, int) { return 1; });
  target.Canvas()->StretchDraw(Rect(0, 0, 2, 1), source);
  EXPECT_EQ(target.ScanLine(0)[0], 7);
  EXPECT_EQ(target.ScanLine(0)[1], 0);

  TBitmap colour;  // a true-colour target takes the colours themselves
  colour.SetWidth(2);
  colour.SetHeight(1);
  colour.Canvas()->StretchDraw(Rect(0, 0, 2, 1), source);
  EXPECT_EQ(colour.Canvas()->Pixels(0, 0), RGB(0, 0, 255));
}

TEST(StretchDraw, ClipsAndIgnoresEmptyRectsAndSources) {
  TBitmap source;
  Make(source, 2, 2, Greys(), [](int, int) { return 9; });
  TBitmap target;
  Make(target, 4, 4, Greys(), [](int, int) { return 1; });

  target.Canvas()->StretchDraw(Rect(2, 2, 6, 6), source);  // partly outside
  EXPECT_EQ(target.ScanLine(1)[1], 1);
  EXPECT_EQ(target.ScanLine(3)[3], 9);
  target.Canvas()->StretchDraw(Rect(3, 3, 1, 1), source);  // inverted: nothing drawn
  target.Canvas()->StretchDraw(Rect(-9, -9, -5, -5), source);
  TBitmap empty;
  target.Canvas()->StretchDraw(Rect(0, 0, 4, 4), empty);
  EXPECT_EQ(target.ScanLine(0)[0], 1);

  target.Canvas()->StretchDraw(Rect(0, 0, 2, 2), target);  // onto itself
  EXPECT_EQ(target.ScanLine(1)[1], 9);
  EXPECT_EQ(target.Canvas()->StretchMode(), COLORONCOLOR);
}

}  // namespace
