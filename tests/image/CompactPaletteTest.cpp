/*
 * Checks palette compaction on small hand-built pictures: the values found in the pixel buffer are
 * renumbered from a given first index in their old order, their entries move with them, and the
 * other entries become zero. The tests build a picture, adjust its table or header where needed,
 * then compare pixel and palette bytes after the call. CountUsedColours serves as a cross-check;
 * it leaves out value 255, so its result can rise when compaction moves that value down.
 */
#include "image/CompactPalette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "tests/image/PaletteTestSupport.h"

using namespace palettetest;

namespace {

constexpr RGBQUAD Zero = Rgb(0, 0, 0);

TEST(CompactPalette, MovesColoursInUseToTheFrontInOldOrder) {
  GBitmap image;
  MakePicture(image, {}, {200, 3, 7, 3, 200});
  image.Palette[3] = Rgb(1, 2, 3, 9);
  image.Palette[7] = Rgb(4, 5, 6);
  image.Palette[200] = Rgb(7, 8, 9, 1);
  image.Palette[100] = Rgb(50, 50, 50);  // unused: cleared

  CompactPalette(image, 0);
  // The order is by old value, not by first appearance: 3 becomes 0, 7 becomes 1 and 200 becomes
  // 2, although 200 comes first in the pixels.
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{2, 0, 1, 0, 2}));
  GBitmap expected;
  MakePicture(expected, {Rgb(1, 2, 3, 9), Rgb(4, 5, 6), Rgb(7, 8, 9, 1)}, {});
  EXPECT_EQ(PaletteOf(image), PaletteOf(expected));
  EXPECT_EQ(CountUsedColours(image), 3);

  // A second compaction finds nothing to move.
  CompactPalette(image, 0);
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{2, 0, 1, 0, 2}));
  EXPECT_EQ(PaletteOf(image), PaletteOf(expected));
}

TEST(CompactPalette, EqualColoursStaySeparate) {
  GBitmap image;
  // Entries 1 and 3 are identical and entry 2 differs from entry 0 only in its reserved byte. All
  // four values are in use, so the numbering must stay as it is; merging by colour would lower the
  // count of 4.
  MakePicture(image, {Rgb(0, 0, 0), Rgb(9, 9, 9), Rgb(0, 0, 0, 4), Rgb(9, 9, 9)}, {3, 2, 0, 1, 0});
  CompactPalette(image, 0);
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{3, 2, 0, 1, 0}));
  EXPECT_EQ(image.Palette[2].rgbReserved, 4);
  EXPECT_EQ(CountUsedColours(image), 4);
}

TEST(CompactPalette, AllValuesInUseChangeNothing) {
  std::vector<std::uint8_t> pixels(PaletteEntries);
  std::iota(pixels.begin(), pixels.end(), std::uint8_t{0});
  GBitmap image;
  MakePicture(image, {}, pixels);
  for (int i = 0; i < PaletteEntries; ++i)
    image.Palette[i] = Rgb(static_cast<std::uint8_t>(i), 1, 2, 3);
  const auto palette = PaletteOf(image);

  EXPECT_EQ(CountUsedColours(image), 255);  // 255 itself never counts
  CompactPalette(image, 0);
  EXPECT_EQ(PaletteOf(image), palette);
  EXPECT_EQ(PixelsOf(image), pixels);
}

TEST(CompactPalette, Value255MovesDownAndIsCountedThere) {
  struct Case {
    std::vector<std::uint8_t> valuesBelow255;
    int countBefore;
    std::uint8_t new255;
  };
  std::vector<std::uint8_t> zeroTo62(63);
  std::iota(zeroTo62.begin(), zeroTo62.end(), std::uint8_t{0});
  // With no lower values 255 lands on 0 and the count goes from 0 to 1; behind 0..62 it lands on
  // 63 and the count goes from 63 to 64.
  for (const Case& c : {Case{{}, 0, 0}, Case{zeroTo62, 63, 63}}) {
    auto pixels = c.valuesBelow255;
    pixels.push_back(255);
    pixels.push_back(255);
    GBitmap image;
    MakePicture(image, {}, pixels);
    image.Palette[255] = Rgb(1, 2, 3, 4);

    EXPECT_EQ(CountUsedColours(image), c.countBefore);
    CompactPalette(image, 0);
    EXPECT_EQ(PixelsOf(image).back(), c.new255);
    EXPECT_EQ(PaletteOf(image)[c.new255 * 4u + 2], 1);  // red of the moved entry
    EXPECT_EQ(CountUsedColours(image), c.countBefore + 1);
    // The comparison covers all four bytes, so a leftover reserved byte would fail too.
    for (int i = c.new255 + 1; i < PaletteEntries; ++i)
      EXPECT_EQ(std::memcmp(&image.Palette[i], &Zero, sizeof Zero), 0) << i;
  }
}

TEST(CompactPalette, RowFillBytesAreInUse) {
  // Three pixels wide, one fill byte per row: value 9 lives only in the fill.
  GBitmap image;
  // The width is set afterwards, so what counts as use is the whole buffer: 9 is renumbered to 1
  // although no visible pixel holds it.
  MakePicture(image, {}, {4, 4, 4, 9, 4, 4, 4, 9});
  image.InfoHeader.biWidth = 3;
  image.InfoHeader.biHeight = 2;
  image.Palette[4] = Rgb(1, 1, 1);
  image.Palette[9] = Rgb(2, 2, 2);
  EXPECT_EQ(CountUsedColours(image), 2);
  CompactPalette(image, 0);
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(image.Palette[1].rgbRed, 2);
}

TEST(CompactPalette, ValueSeenOnlyAtTheEndOfALargePicture) {
  // Long runs of 0, 40 and 80, then a value that only the very last pixel holds.
  constexpr std::int32_t Used = 4;
  // Even the shortest size passes index 2000, so 0, 40 and 80 all occur and 250 is the fourth
  // value, which moves to 3.
  for (const std::size_t size : {4095u, 4097u, 10000u, 65536u}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> pixels(size);
    for (std::size_t i = 0; i < size; ++i) pixels[i] = static_cast<std::uint8_t>(i / 1000 % 3 * 40);
    pixels.back() = 250;
    GBitmap image;
    MakePicture(image, {}, pixels);
    image.Palette[250] = Rgb(1, 2, 3);
    EXPECT_EQ(CountUsedColours(image), Used);
    CompactPalette(image, 0);
    EXPECT_EQ(image.Pixels[size - 1], Used - 1);
    EXPECT_EQ(image.Palette[Used - 1].rgbBlue, 3);
  }
}

TEST(CompactPalette, NoPixelsClearTheWholeTable) {
  for (const bool withBuffer : {true, false}) {
    GBitmap image;
    MakePicture(image, {Rgb(1, 2, 3), Rgb(4, 5, 6)}, {});
    if (!withBuffer) {
      image.Pixels.reset();
      // The header claims bytes that do not exist, so the buffer must be tested before the size is
      // used.
      image.InfoHeader.biSizeImage = 500;  // as after a refused load
    }
    EXPECT_EQ(CountUsedColours(image), 0);
    CompactPalette(image, 0);
    EXPECT_EQ(PaletteOf(image), std::vector<std::uint8_t>(PaletteBytes, 0));
  }
}

TEST(CompactPalette, FirstIndexOtherThanZero) {
  // Moved up without renumbering any pixel twice.
  GBitmap image;
  MakePicture(image, {Rgb(10, 0, 0), Rgb(20, 0, 0), Rgb(30, 0, 0)}, {0, 1, 2});
  // Old and new values overlap: replacing 0 by 1, then 1 by 2, then 2 by 3 in place would turn
  // every pixel into 3.
  CompactPalette(image, 1);
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(image.Palette[0].rgbRed, 0);
  EXPECT_EQ(image.Palette[3].rgbRed, 30);

  // Three colours do not fit from 254 on: nothing changes rather than losing one.
  const auto palette = PaletteOf(image);
  // The colours would need entries 254, 255 and 256, one past the end of the table.
  CompactPalette(image, 254);
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(PaletteOf(image), palette);
}

}  // namespace
