/*
 * Checks two steps that rework a GBitmap's palette in place: sorting it by falling brightness, and
 * copying its first 64 entries to 192 and up. Both renumber pixels to go with the palette, so the
 * main tests build a small picture, run one step and compare both. The other tests remove the
 * pixels and expect the palette to be worked on all the same.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "image/PlaceInKitRange.h"
#include "image/SortPalette.h"
#include "tests/image/PaletteTestSupport.h"

using namespace palettetest;

namespace {

// All four bytes count, so a used black (0, 0, 0, 1) differs from an all-zero entry.
bool SameColour(const RGBQUAD& a, const RGBQUAD& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SortPaletteByBrightness, FallingBrightnessEqualOnesKeepTheirOrder) {
  // Red 3, green 4 and blue 5 both have brightness 25; black in use stays ahead of the
  // all-zero entries behind it.
  GBitmap image;
  MakePicture(image, {Rgb(3, 4, 0), Rgb(0, 0, 0, 1), Rgb(0, 0, 5, 2), Rgb(200, 100, 50)},
              {0, 1, 2, 3, 3, 2, 1, 0});
  SortPaletteByBrightness(image);

  EXPECT_TRUE(SameColour(image.Palette[0], Rgb(200, 100, 50)));
  EXPECT_TRUE(SameColour(image.Palette[1], Rgb(3, 4, 0)));
  EXPECT_TRUE(SameColour(image.Palette[2], Rgb(0, 0, 5, 2)));
  EXPECT_TRUE(SameColour(image.Palette[3], Rgb(0, 0, 0, 1)));
  for (int i = 4; i < PaletteEntries; ++i) EXPECT_TRUE(SameColour(image.Palette[i], Rgb(0, 0, 0)));
  // Old entries 0, 1, 2, 3 end at 1, 3, 2, 0, and each pixel follows its entry.
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{1, 3, 2, 0, 0, 2, 3, 1}));
}

TEST(SortPaletteByBrightness, WithoutPixelsSortsTheTable) {
  GBitmap image;
  MakePicture(image, {Rgb(1, 1, 1), Rgb(9, 9, 9)}, {});
  image.Pixels.reset();
  // The size still claims 100 bytes, so the sort must notice the missing pixels themselves.
  image.InfoHeader.biSizeImage = 100;
  SortPaletteByBrightness(image);
  EXPECT_TRUE(SameColour(image.Palette[0], Rgb(9, 9, 9)));
}

TEST(PlaceInKitRange, MovesValuesBelow63AndCopiesTheFirst64Entries) {
  const std::vector<std::uint8_t> before = {0, 1, 62, 63, 64, 191, 192, 255};
  const std::vector<std::uint8_t> after = {192, 193, 254, 63, 64, 191, 192, 255};
  GBitmap image;
  MakePicture(image, {}, before);
  // Red makes each entry unique, and the varying fourth byte shows whether it is copied too.
  for (int i = 0; i < PaletteEntries; ++i)
    image.Palette[i] = Rgb(static_cast<std::uint8_t>(i), 0, 0, static_cast<std::uint8_t>(i % 3));
  const auto palette = PaletteOf(image);

  PlaceInKitRange(image);
  EXPECT_EQ(PixelsOf(image), after);
  const auto placed = PaletteOf(image);
  constexpr std::size_t Range = 64 * sizeof(RGBQUAD), RangeStart = 192 * sizeof(RGBQUAD);
  EXPECT_TRUE(std::equal(placed.begin(), placed.begin() + RangeStart, palette.begin()));
  EXPECT_TRUE(std::equal(placed.begin() + RangeStart, placed.end(), palette.begin()));
  EXPECT_EQ(placed.size(), RangeStart + Range);
}

TEST(PlaceInKitRange, WithoutPixelsCopiesTheEntries) {
  GBitmap image;
  MakePicture(image, {Rgb(7, 8, 9)}, {});
  image.Pixels.reset();
  image.InfoHeader.biSizeImage = 64;
  PlaceInKitRange(image);
  EXPECT_TRUE(SameColour(image.Palette[192], Rgb(7, 8, 9)));
}

}  // namespace
