#include "image/ReduceColours.h"

#include <gtest/gtest.h>

#include <cstring>

#include "image/CompactPalette.h"
#include "tests/image/PaletteTestSupport.h"

using namespace palettetest;

namespace {

bool SameColour(const RGBQUAD& a, const RGBQUAD& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ReduceColours, WorkedExampleTakesOnePass) {
  GBitmap image;
  MakePicture(image, {Rgb(10, 20, 30), Rgb(10, 20, 30), Rgb(200, 0, 0)},
              {0, 2, 0, 1, 0, 2, 0, 0, 2, 0});
  PassCounter counter;
  ReduceColours(image, counter.Progress());

  EXPECT_EQ(counter.passes, 1);
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 1, 0, 0, 1, 0}));
  GBitmap expected;
  MakePicture(expected, {Rgb(10, 20, 30), Rgb(200, 0, 0)}, {});
  EXPECT_EQ(PaletteOf(image), PaletteOf(expected));
}

// In pass 1 only equal colours merge, and only while the absorbed one covers less than
// 0.1 in single precision, which is a little more than one tenth. Row fill bytes weigh in
// the share like pixels.
TEST(ReduceColours, FirstPassShareTest) {
  struct Case {
    const char* name;
    std::int32_t width;
    std::vector<std::uint8_t> pixels;  // entry 1 repeats entry 0; entries 2 and 9 differ
    std::int32_t coloursAfter;
  };
  const Case cases[] = {
      {"one tenth", 10, {0, 0, 0, 0, 0, 2, 2, 2, 2, 1}, 2},
      {"two tenths", 10, {0, 0, 0, 0, 2, 2, 2, 2, 1, 1}, 3},
      // Two pixels and two fill bytes per row: two of ten pixels, one tenth of the bytes.
      {"one tenth with fill", 2, {0, 0, 9, 9, 0, 2, 9, 9, 0, 2, 9, 9, 0, 2, 9, 9, 1, 1, 9, 9}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GBitmap image;
    MakePicture(image, {Rgb(10, 20, 30), Rgb(10, 20, 30), Rgb(200, 0, 0)}, c.pixels);
    image.Palette[9] = Rgb(0, 0, 250);
    image.InfoHeader.biWidth = c.width;
    ReduceColours(image);
    EXPECT_EQ(CountUsedColours(image), c.coloursAfter);
  }
}

// Seventy colours far apart keep the reduction going for many passes; a pair of equal
// colours A and B shows in which pass B, covering a given share, is first absorbed.
TEST(ReduceColours, ShareLimitGrowsPassByPassAndIsStrict) {
  struct Case {
    const char* name;
    std::uint32_t pixelsOfB;  // of 560, A holding 140
    int mergePass;
  };
  const Case cases[] = {
      {"one tenth", 56, 1},
      {"three twentieths", 84, 2},
      {"one fifth", 112, 3},
      {"just below a quarter", 139, 4},
      {"a quarter", 140, 5},  // pass 4's limit is 0.25 exactly
  };
  constexpr int Others = 70;
  constexpr std::uint32_t Total = 560;
  constexpr std::uint8_t Channel[] = {60, 100, 140, 180, 220};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RGBQUAD> colours = {Rgb(30, 230, 30), Rgb(30, 230, 30)};
    for (int n = 0; n < Others; ++n) colours.push_back(Rgb(Channel[n % 5], Channel[n / 5 % 5], Channel[n / 25]));
    std::vector<std::uint8_t> pixels(140, 0);
    pixels.insert(pixels.end(), c.pixelsOfB, 1);
    for (std::uint32_t n = 0; pixels.size() < Total; ++n) pixels.push_back(static_cast<std::uint8_t>(2 + n % Others));
    GBitmap image;
    MakePicture(image, colours, pixels);

    // After each pass the palette is compacted; none of these colours is black, so the
    // entries that are not all-zero are the colours in use.
    std::vector<int> coloursAfterPass;
    PassCounter counter;
    counter.onPass = [&] {
      int used = 0;
      for (const RGBQUAD& entry : image.Palette) used += SameColour(entry, Rgb(0, 0, 0)) ? 0 : 1;
      coloursAfterPass.push_back(used);
    };
    ReduceColours(image, counter.Progress());
    ASSERT_GE(coloursAfterPass.size(), 6u);
    for (int pass = 1; pass <= 6; ++pass)
      EXPECT_EQ(coloursAfterPass[pass - 1], pass < c.mergePass ? 72 : 71) << "pass " << pass;
  }
}

// A dark colour whose nearest entries are the unused all-zero ones merges with them as
// soon as the threshold allows: its colour is halved pass by pass and no pixel changes.
TEST(ReduceColours, DarkColourHalvesTowardsUnusedBlack) {
  constexpr int Others = 70;
  constexpr std::uint8_t Channel[] = {60, 100, 140, 180, 220};
  std::vector<RGBQUAD> colours;
  for (int n = 0; n < Others; ++n) colours.push_back(Rgb(Channel[n % 5], Channel[n / 5 % 5], Channel[n / 25]));
  colours.push_back(Rgb(4, 4, 4, 7));  // 48 from black: merges from pass 2 (threshold 51)
  std::vector<std::uint8_t> pixels;
  for (int n = 0; n <= Others; ++n) pixels.insert(pixels.end(), 3, static_cast<std::uint8_t>(n));
  GBitmap image;
  MakePicture(image, colours, pixels);

  std::vector<RGBQUAD> dark;
  PassCounter counter;
  counter.onPass = [&] { dark.push_back(image.Palette[Others]); };
  ReduceColours(image, counter.Progress());
  ASSERT_GE(dark.size(), 4u);
  EXPECT_TRUE(SameColour(dark[0], Rgb(4, 4, 4, 7)));
  EXPECT_TRUE(SameColour(dark[1], Rgb(2, 2, 2, 7)));
  EXPECT_TRUE(SameColour(dark[2], Rgb(1, 1, 1, 7)));
  // Once black, the next all-zero entry takes its pixels over, with its own zero fourth
  // byte, and the compaction brings it back to the same place.
  EXPECT_TRUE(SameColour(dark[3], Rgb(0, 0, 0, 0)));
}

// An all-zero entry whose nearest entry is a black colour in use takes over its pixels
// when the black one's share is below the limit: black moves behind red, the count stays.
TEST(ReduceColours, AllZeroEntryTakesOverBlackInUse) {
  struct Case {
    std::uint32_t blackPixels;  // of 20
    std::uint8_t blackAfter, redAfter;
  };
  for (const Case& c : {Case{1, 1, 0}, Case{4, 0, 1}}) {
    std::vector<std::uint8_t> pixels(c.blackPixels, 0);
    pixels.resize(20, 1);
    GBitmap image;
    MakePicture(image, {Rgb(0, 0, 0), Rgb(255, 0, 0)}, pixels);
    ReduceColours(image);
    EXPECT_EQ(image.Pixels[0], c.blackAfter);
    EXPECT_EQ(image.Pixels[19], c.redAfter);
    EXPECT_EQ(image.Palette[c.redAfter].rgbRed, 255);
    EXPECT_EQ(CountUsedColours(image), 2);
  }
}

TEST(ReduceColours, Entry255NeverMerges) {
  // Entry 255 repeats entry 0; whichever of the two covers little, both keep their pixels,
  // and the compaction then moves entry 255 down to entry 1.
  for (const std::size_t pixelsOf255 : {1u, 19u}) {
    std::vector<std::uint8_t> pixels(20 - pixelsOf255, 0);
    pixels.resize(20, 255);
    GBitmap image;
    MakePicture(image, {Rgb(9, 9, 9)}, pixels);
    image.Palette[255] = Rgb(9, 9, 9, 3);
    ReduceColours(image);
    EXPECT_EQ(image.Pixels[0], 0);
    EXPECT_EQ(image.Pixels[19], 1);
    EXPECT_TRUE(SameColour(image.Palette[0], Rgb(9, 9, 9)));
    EXPECT_TRUE(SameColour(image.Palette[1], Rgb(9, 9, 9, 3)));
  }
}

TEST(ReduceColours, PictureWithoutPixelsIsLeftAsItIs) {
  for (const bool withBuffer : {true, false}) {
    GBitmap image;
    MakePicture(image, {Rgb(1, 2, 3), Rgb(1, 2, 3), Rgb(0, 0, 0, 1)}, {});
    if (!withBuffer) {
      image.Pixels.reset();
      image.InfoHeader.biSizeImage = 4096;
    }
    const auto palette = PaletteOf(image);
    PassCounter counter;
    ReduceColours(image, counter.Progress());
    EXPECT_EQ(counter.passes, 0);
    EXPECT_EQ(PaletteOf(image), palette);
  }
}

}  // namespace
