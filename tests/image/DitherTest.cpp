// Floyd-Steinberg error diffusion, serpentine, on true-colour pixels and on an 8-bit picture
// in BMP row order: the error spread as it should be, only allowed entries taken, and row
// fill renumbered as the plain step would leave it; and the diffusion that dithers only
// where it helps.

#include "image/Dither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "image/PaletteColour.h"
#include "tests/image/PaletteTestSupport.h"

using namespace palettetest;

namespace {

const std::vector<PackedRgb> BlackAndWhite = {0x000000, 0xFFFFFF};

std::vector<std::uint8_t> Grey(int pixels, int level) { return std::vector<std::uint8_t>(std::size_t(3 * pixels), std::uint8_t(level)); }

// Worked by hand: a grey of 128 over black and white. Row 0, left to right: 128 takes
// white (127 from it), error -127 sends -889/16 right; 128 - 56 = 72 takes black, +72 sends
// 504/16 right; 128 + 32 = 160 takes white. Row 1 runs right to left: the error from above
// leaves -403/16 at x 2 (103, black), then 669/16 at x 1 (170, white), then -1014/16 at x 0
// (65, black).
TEST(DitherRgbPixels, SpreadsTheErrorSerpentine) {
  std::vector<std::uint8_t> indices(6, 9);
  DitherRgbPixels(Grey(6, 128).data(), 3, 2, BlackAndWhite, indices.data());
  EXPECT_EQ(indices, (std::vector<std::uint8_t>{1, 0, 1, 0, 1, 0}));
}

TEST(DitherRgbPixels, KeepsAverageGreyOverAnArea) {
  for (const int level : {1, 64, 100, 200, 254}) {
    SCOPED_TRACE(level);
    constexpr int Side = 64;
    std::vector<std::uint8_t> indices(Side * Side);
    DitherRgbPixels(Grey(Side * Side, level).data(), Side, Side, BlackAndWhite, indices.data());
    const int white = std::accumulate(indices.begin(), indices.end(), 0);
    EXPECT_NEAR(255.0 * white / (Side * Side), level, 2.0);
  }
}

// Colours of the palette, and colours past its ends, whose error is clamped away.
TEST(DitherRgbPixels, ColoursOfThePaletteAndOnesBeyondItStayPut) {
  const std::vector<PackedRgb> palette = {0x102030, 0x405060, 0xA0B0C0};
  std::vector<std::uint8_t> rgb;
  const int values[] = {0, 1, 2, 2, 1, 0, 1, 1, 2, 0, 0, 2};
  for (const int v : values)
    rgb.insert(rgb.end(), {std::uint8_t(RedOf(palette[std::size_t(v)])), std::uint8_t(GreenOf(palette[std::size_t(v)])),
                           std::uint8_t(BlueOf(palette[std::size_t(v)]))});
  std::vector<std::uint8_t> indices(12);
  DitherRgbPixels(rgb.data(), 4, 3, palette, indices.data());
  EXPECT_EQ(indices, std::vector<std::uint8_t>(std::begin(values), std::end(values)));

  // Pure white and black against greys that cannot reach them: the nearest every time.
  std::vector<std::uint8_t> extremes;
  for (int i = 0; i < 40; ++i) extremes.insert(extremes.end(), 3, std::uint8_t(i % 2 ? 255 : 0));
  std::vector<std::uint8_t> got(40);
  DitherRgbPixels(extremes.data(), 8, 5, std::vector<PackedRgb>{0x404040, 0xC0C0C0}, got.data());
  for (int i = 0; i < 40; ++i) EXPECT_EQ(got[std::size_t(i)], i % 2) << i;
}

TEST(DitherRgbPixels, OnePixelAndOneColumn) {
  std::uint8_t one = 9;
  DitherRgbPixels(Grey(1, 200).data(), 1, 1, BlackAndWhite, &one);
  EXPECT_EQ(one, 1);
  // One pixel wide: all the error goes down (5/16) and the rest falls off the edges.
  std::vector<std::uint8_t> column(8);
  DitherRgbPixels(Grey(8, 128).data(), 1, 8, BlackAndWhite, column.data());
  EXPECT_EQ(column, (std::vector<std::uint8_t>{1, 0, 1, 0, 1, 0, 1, 0}));
}

// Dithering only where it helps: flat areas the palette renders stay one colour, areas it
// cannot render are mixed from the colours around them, and no colour of another hue is
// scattered in.
TEST(DitherWhereItHelps, OnlyWhereThePaletteCannotRenderTheArea) {
  const std::vector<PackedRgb> greys = {0x000000, 0x3C3C3C, 0x787878, 0xB4B4B4, 0xF0F0F0};
  constexpr int Side = 40;
  struct Case {
    int level;
    std::vector<std::uint8_t> allowed;
    double mean;  // of the colours taken
  };
  const Case cases[] = {
      {120, {2}, 120},     // a palette colour
      {122, {2}, 120},     // close enough to it: no error spread over the area
      {150, {2, 3}, 150},  // between two: mixed to the grey wanted
      {250, {4}, 240},     // beyond the palette: its end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    std::vector<std::uint8_t> indices(Side * Side);
    DitherWhereItHelps(Grey(Side * Side, c.level).data(), Side, Side, greys, indices.data());
    double sum = 0;
    for (const std::uint8_t v : indices) {
      ASSERT_NE(std::find(c.allowed.begin(), c.allowed.end(), v), c.allowed.end()) << int(v);
      sum += RedOf(greys[v]);
    }
    EXPECT_NEAR(sum / (Side * Side), c.mean, 2.0);
  }
  // Plain diffusion spreads even the small error of 122 over the area.
  std::vector<std::uint8_t> plain(Side * Side);
  DitherRgbPixels(Grey(Side * Side, 122).data(), Side, Side, greys, plain.data());
  EXPECT_NE(std::count(plain.begin(), plain.end(), 2), Side * Side);
}

TEST(DitherWhereItHelps, NoSpeckOfAnotherHue) {
  // A yellowish green between two greens, an orange further off: the red the greens lack
  // piles up in plain diffusion until the orange is nearest.
  const std::vector<PackedRgb> palette = {0x006400, 0x00DC00, 0xE6A000};
  constexpr int Side = 40;
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < Side * Side; ++i) rgb.insert(rgb.end(), {50, 160, 0});
  std::vector<std::uint8_t> plain(Side * Side), helped(Side * Side);
  DitherRgbPixels(rgb.data(), Side, Side, palette, plain.data());
  DitherWhereItHelps(rgb.data(), Side, Side, palette, helped.data());
  EXPECT_GT(std::count(plain.begin(), plain.end(), 2), 0);
  EXPECT_EQ(std::count(helped.begin(), helped.end(), 2), 0);
  EXPECT_GT(std::count(helped.begin(), helped.end(), 0), 0);
  EXPECT_GT(std::count(helped.begin(), helped.end(), 1), 0);
}

TEST(DitherWhereItHelps, NoErrorCrossesASharpEdge) {
  // Left half a grey the palette cannot render, right half black and white stripes: the
  // stripes keep their colours exactly, whatever error reaches them.
  const std::vector<PackedRgb> palette = {0x000000, 0x808080, 0xFFFFFF};
  constexpr int Width = 32, Height = 16;
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const std::uint8_t v = x < Width / 2 ? 100 : (x % 2 ? 255 : 0);
      rgb.insert(rgb.end(), {v, v, v});
    }
  std::vector<std::uint8_t> indices(Width * Height);
  DitherWhereItHelps(rgb.data(), Width, Height, palette, indices.data());
  for (int y = 0; y < Height; ++y)
    for (int x = Width / 2; x < Width; ++x)
      EXPECT_EQ(indices[std::size_t(y * Width + x)], x % 2 ? 2 : 0) << x << ", " << y;
}

// An 8-bit picture of width 3 (one byte of row fill), bottom row first: a grey of 128 in its
// own palette, towards black at entry 200 and white at entry 7 of a target.
class DitherPixelValuesTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::memset(truePalette, 0, PaletteBytes);
    truePalette[4] = Rgb(128, 128, 128);
    truePalette[9] = Rgb(250, 0, 0);
    std::memset(target, 0, PaletteBytes);
    target[200] = Rgb(0, 0, 0);
    target[7] = Rgb(255, 255, 255);
    target[100] = Rgb(128, 128, 128);  // not allowed
    allowed[200] = allowed[7] = true;
    fill = IdentityValueMap();
    fill[4] = 33;
    fill[9] = 44;
  }

  // Rows of 3 pixels and one fill byte, bottom row first.
  void Make(std::int32_t height, const std::vector<std::uint8_t>& pixels) {
    image.InfoHeader = BITMAPINFOHEADER{};
    image.InfoHeader.biWidth = 3;
    image.InfoHeader.biHeight = height;
    image.InfoHeader.biBitCount = 8;
    SetPixels(image, pixels);
    std::memcpy(image.Palette, truePalette, PaletteBytes);
  }

  RGBQUAD truePalette[PaletteEntries];
  RGBQUAD target[PaletteEntries];
  ValueSet allowed{};
  ValueMap fill;
  GBitmap image;
};

TEST_F(DitherPixelValuesTest, TakesTheRowsFromTheTopAndRenumbersTheFill) {
  // Bottom-up: the top row is the second in memory. Top row white, black, white; bottom row
  // black, white, black, as in the worked example.
  Make(2, {4, 4, 4, 9, 4, 4, 4, 4});
  DitherPixelValues(image, truePalette, target, allowed, fill);
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{200, 7, 200, 44, 7, 200, 7, 33}));
  EXPECT_EQ(std::memcmp(image.Palette, truePalette, PaletteBytes), 0) << "the colour table is the caller's";

  // Top-down (a negative height): the first row in memory is the top.
  Make(-2, {4, 4, 4, 9, 4, 4, 4, 4});
  DitherPixelValues(image, truePalette, target, allowed, fill);
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{7, 200, 7, 44, 200, 7, 200, 33}));
}

// Bytes outside the rows the pixels hold take the plain renumbering: a last row cut short,
// bytes past the last row, a picture of width 0, or one without pixels.
TEST_F(DitherPixelValuesTest, BytesOutsideTheRowsAreRenumberedOnly) {
  Make(2, {4, 4, 4, 4, 4, 9});  // the second row is cut short: one row of pixels
  DitherPixelValues(image, truePalette, target, allowed, fill);
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{7, 200, 7, 33, 33, 44}));

  Make(1, {4, 4, 4, 4, 9, 4, 9});  // three bytes after the only row
  DitherPixelValues(image, truePalette, target, allowed, fill);
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{7, 200, 7, 33, 44, 33, 44}));

  Make(1, {4, 9, 4});
  image.InfoHeader.biWidth = 0;
  DitherPixelValues(image, truePalette, target, allowed, fill);
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{33, 44, 33}));

  Make(1, {});
  DitherPixelValues(image, truePalette, target, allowed, fill);
  EXPECT_TRUE(PixelsOf(image).empty());
  image.Pixels.reset();
  image.InfoHeader.biSizeImage = 4096;
  DitherPixelValues(image, truePalette, target, allowed, fill);
  EXPECT_EQ(image.Pixels, nullptr);
}

// With one entry allowed every pixel takes it, however far its colour.
TEST_F(DitherPixelValuesTest, OnlyAllowedEntriesAreTaken) {
  allowed = ValueSet{};
  allowed[200] = true;
  Make(2, {4, 9, 4, 0, 9, 9, 4, 0});
  DitherPixelValues(image, truePalette, target, allowed, fill);
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{200, 200, 200, 0, 200, 200, 200, 0}));
}

}  // namespace
