// --reduce quantise and --dither as colour steps: without them the window's steps byte for
// byte; with them every pixel in the kit range, at most 63 colours, the order by brightness,
// and the dithered pixels closer on average to a gradient than the nearest colours.

#include "image/ColourChoices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "image/ColourStep.h"
#include "image/ConvertToEightBit.h"
#include "image/KitRange.h"
#include "image/PaletteColour.h"
#include "image/PixelValues.h"
#include "image/QuantiseReduction.h"
#include "tests/image/PaletteTestSupport.h"

using namespace palettetest;

namespace {

constexpr ColourChoices Quantised{OwnReduction::Quantise, false};
constexpr ColourChoices Dithered{OwnReduction::MergeNear, true};
constexpr ColourChoices Both{OwnReduction::Quantise, true};

// A kit palette: entries 192..255 four levels a channel, the rest leftovers.
void KitCube(RGBQUAD (&palette)[PaletteEntries]) {
  for (int k = 0; k < PaletteEntries; ++k) {
    const int i = k - KitRangeStart;
    palette[k] = k < KitRangeStart ? Rgb(std::uint8_t(k), 7, 7)
                                   : Rgb(std::uint8_t(i / 16 * 85), std::uint8_t(i / 4 % 4 * 85), std::uint8_t(i % 4 * 85));
  }
}

std::uint32_t RowBytes(const GBitmap& image) {
  return std::uint32_t(image.InfoHeader.biWidth) + RowFill(std::uint32_t(image.InfoHeader.biWidth));
}

// Whether byte i of the pixels is row fill (or outside the rows).
bool IsFill(const GBitmap& image, std::size_t i) {
  return image.InfoHeader.biWidth <= 0 || i % RowBytes(image) >= std::uint32_t(image.InfoHeader.biWidth) ||
         i / RowBytes(image) >= std::uint32_t(std::abs(image.InfoHeader.biHeight));
}

// What every own-palette step must leave: pixels in 192..254, at most 63 colours there,
// falling brightness from 192 on, all-zero entries from the first unused one, and entry 255
// (a copy of entry 63) unused.
void ExpectInKitRange(const GBitmap& image) {
  const ValueCounts counts = CountPixelValues(image);
  int used = 0;
  for (int v = 0; v < PaletteEntries; ++v) {
    if (counts[std::size_t(v)] == 0) continue;
    EXPECT_GE(v, KitRangeStart) << v;
    EXPECT_LT(v, PaletteEntries - 1) << v;
    ++used;
  }
  EXPECT_LE(used, OwnPaletteColours);
  for (int k = KitRangeStart + 1; k < PaletteEntries; ++k)
    EXPECT_GE(Brightness(image.Palette[k - 1]), Brightness(image.Palette[k])) << k;
}

using Case = std::tuple<PictureShape, int>;

class ColourChoicesTest : public ::testing::TestWithParam<Case> {
protected:
  void SetUp() override {
    const auto& [shape, seed] = GetParam();
    SeededPicture(original, shape, seed);
    KitCube(kit);
  }

  GBitmap original;
  RGBQUAD kit[PaletteEntries];
};

TEST_P(ColourChoicesTest, WithoutChoicesTheStepsAreTheWindows) {
  const ColourChoices none;
  const OperationResult own = RunOnCopy(original, [](GBitmap& image, const PassProgress& progress) {
    OwnPaletteColourStep(image, ColourChoices{}, progress);
  });
  const OperationResult plain = RunOnCopy(original, [](GBitmap& image, const PassProgress& progress) {
    OwnPaletteColourStep(image, progress);
  });
  EXPECT_EQ(own.palette, plain.palette);
  EXPECT_EQ(own.pixels, plain.pixels);
  EXPECT_EQ(own.paletteAtDispatch, plain.paletteAtDispatch);
  for (const ColourChoices& choices : {none, Quantised}) {  // the kit's colours need no reduction
    const OperationResult matched = RunOnCopy(original, [&](GBitmap& image) { KitPaletteColourStep(image, kit, choices); });
    const OperationResult plainMatched = RunOnCopy(original, [&](GBitmap& image) { KitPaletteColourStep(image, kit); });
    EXPECT_EQ(matched.palette, plainMatched.palette);
    EXPECT_EQ(matched.pixels, plainMatched.pixels);
  }
}

TEST_P(ColourChoicesTest, EveryChoiceOfTheOwnPaletteEndsInTheKitRange) {
  for (const ColourChoices& choices : {Quantised, Dithered, Both}) {
    SCOPED_TRACE(std::string(choices.Reduction == OwnReduction::Quantise ? "quantise" : "merge") +
                 (choices.Dither ? ", dither" : ""));
    GBitmap image;
    CopyPicture(original, image);
    OwnPaletteColourStep(image, choices);
    ExpectInKitRange(image);
    if (!choices.Dither) continue;
    // The colour table is the one the plain renumbering leaves, and so is the row fill.
    GBitmap undithered;
    CopyPicture(original, undithered);
    OwnPaletteColourStep(undithered, ColourChoices{choices.Reduction, false});
    EXPECT_EQ(PaletteOf(image), PaletteOf(undithered));
    const std::vector<std::uint8_t> pixels = PixelsOf(image), plain = PixelsOf(undithered);
    for (std::size_t i = 0; i < pixels.size(); ++i)
      if (IsFill(image, i)) {
        EXPECT_EQ(pixels[i], plain[i]) << "fill byte " << i;
      }
  }
}

TEST_P(ColourChoicesTest, DitheringTowardsTheKitTakesOnlyItsRange) {
  GBitmap image;
  CopyPicture(original, image);
  KitPaletteColourStep(image, kit, Dithered);
  EXPECT_EQ(std::memcmp(image.Palette, kit, PaletteBytes), 0);
  GBitmap matched;
  CopyPicture(original, matched);
  KitPaletteColourStep(matched, kit);
  const std::vector<std::uint8_t> pixels = PixelsOf(image), plain = PixelsOf(matched);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_GE(pixels[i], KitRangeStart);
    if (IsFill(image, i)) {
      EXPECT_EQ(pixels[i], plain[i]) << "fill byte " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SeededPictures, ColourChoicesTest,
                         ::testing::Combine(::testing::ValuesIn(SeededShapes()), ::testing::Range(1, 3)),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::get<0>(info.param).name + "_" + std::to_string(std::get<1>(info.param));
                         });

// ---- the reduction by the quantiser -----------------------------------------------------

// A picture of one row whose value v is held by counts[v] pixels.
void Counted(GBitmap& image, const std::vector<RGBQUAD>& colours, const std::vector<std::uint32_t>& counts) {
  std::vector<std::uint8_t> pixels;
  for (std::size_t v = 0; v < counts.size(); ++v) pixels.insert(pixels.end(), counts[v], std::uint8_t(v));
  MakePicture(image, colours, pixels);
}

RGBQUAD Spread(int i) { return Rgb(std::uint8_t(i * 37 % 256), std::uint8_t(i * 91 % 256), std::uint8_t(i * 53 % 256)); }

TEST(QuantiseColourTable, UpTo63ValuesInUseStayAsTheyAre) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> counts;  // by value
  };
  std::vector<std::uint32_t> sixtyThree(63, 2), with255(256, 0), none(256, 0);
  for (int v = 100; v < 163; ++v) with255[std::size_t(v)] = 1;
  with255[100] = 0;
  with255[255] = 5;  // 62 values below 255 and 255 itself: 63
  const Case cases[] = {{"none", none}, {"63", sixtyThree}, {"62 and 255", with255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RGBQUAD palette[PaletteEntries];
    for (int k = 0; k < PaletteEntries; ++k) palette[k] = Spread(k);
    RGBQUAD before[PaletteEntries];
    std::memcpy(before, palette, PaletteBytes);
    ValueCounts counts{};
    std::copy(c.counts.begin(), c.counts.end(), counts.begin());
    EXPECT_EQ(QuantiseColourTable(palette, counts), IdentityValueMap());
    EXPECT_EQ(std::memcmp(palette, before, PaletteBytes), 0);
  }
}

TEST(QuantiseColourTable, MoreValuesBecomeAtMost63ColoursAtTheFront) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> counts;
    std::size_t colours;  // distinct colours in use
  };
  std::vector<std::uint32_t> sixtyFour(64, 3), every(256, 1), and255(256, 0);
  for (int v = 0; v < 63; ++v) and255[std::size_t(v)] = 4;
  and255[255] = 4;  // 63 values below 255 and 255: 64 once compacted
  const Case cases[] = {{"64", sixtyFour, 64}, {"every value", every, 256}, {"63 and 255", and255, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RGBQUAD palette[PaletteEntries];
    for (int k = 0; k < PaletteEntries; ++k) palette[k] = Spread(k);
    RGBQUAD before[PaletteEntries];
    std::memcpy(before, palette, PaletteBytes);
    ValueCounts counts{};
    std::copy(c.counts.begin(), c.counts.end(), counts.begin());
    const ValueMap map = QuantiseColourTable(palette, counts);

    const ValueSet inUse = ValuesInUse(RemapCounts(counts, map));
    int used = 0, last = -1;
    for (int v = 0; v < PaletteEntries; ++v)
      if (inUse[std::size_t(v)]) ++used, last = v;
    EXPECT_LE(used, OwnPaletteColours);
    EXPECT_LT(last, OwnPaletteColours);  // already compact: the next steps move every pixel into the range
    for (int k = last + 1; k < PaletteEntries; ++k) EXPECT_EQ(Brightness(palette[k]), 0) << k;
    // Each value at the colour nearest its own.
    for (int v = 0; v < PaletteEntries; ++v) {
      if (counts[std::size_t(v)] == 0) continue;
      for (int k = 0; k <= last; ++k)
        EXPECT_LE(ColourDistance(PackedOf(before[v]), PackedOf(palette[map[std::size_t(v)]])),
                  ColourDistance(PackedOf(before[v]), PackedOf(palette[k])));
    }
  }
}

// Equal entries are one colour; a colour of most of the pixels is kept exactly.
TEST(QuantiseColourTable, WeighsColoursByTheirPixels) {
  std::vector<RGBQUAD> colours;
  for (int v = 0; v < 100; ++v) colours.push_back(Spread(v % 40));
  std::vector<std::uint32_t> counts(100, 1);
  GBitmap image;
  Counted(image, colours, counts);
  ValueMap map = QuantiseColourTable(image.Palette, CountPixelValues(image));
  for (int v = 0; v < 100; ++v) EXPECT_EQ(ColourDistance(PackedOf(image.Palette[map[std::size_t(v)]]), PackedOf(Spread(v % 40))), 0) << v;

  colours.clear();
  for (int v = 0; v < 200; ++v) colours.push_back(Rgb(std::uint8_t(v), std::uint8_t(v / 2), 77));
  counts.assign(200, 1);
  counts[150] = 5000;
  Counted(image, colours, counts);
  map = QuantiseColourTable(image.Palette, CountPixelValues(image));
  EXPECT_EQ(ColourDistance(PackedOf(image.Palette[map[150]]), PackedOf(colours[150])), 0);
}

// A converted picture of more than 63 colours, and an 8-bit one of 256: the quantiser's
// reduction loses less than merging near colours, and a converted picture of 63 colours
// keeps them all through either.
TEST(QuantiseColourTable, OnConvertedAndEightBitPictures) {
  std::vector<std::uint8_t> rgb;
  constexpr int Width = 64, Height = 48;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      rgb.insert(rgb.end(), {std::uint8_t(x * 4), std::uint8_t(y * 5), std::uint8_t(255 - x * 2 - y)});
  const auto error = [&](const GBitmap& image) {
    double sum = 0;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const RGBQUAD& e = image.Palette[image.Pixels[std::size_t(Height - 1 - y) * Width + std::size_t(x)]];
        const std::uint8_t* p = &rgb[3 * (std::size_t(y) * Width + std::size_t(x))];
        sum += ColourDistance(PackedOf(e), PackedOf(Rgb(p[0], p[1], p[2])));
      }
    return sum;
  };
  for (const int limit : {PaletteEntries, OwnPaletteColours}) {
    SCOPED_TRACE(limit);
    GBitmap converted, merged, quantised;
    ConvertToEightBit(converted, rgb.data(), Width, Height, limit);
    CopyPicture(converted, merged);
    CopyPicture(converted, quantised);
    OwnPaletteColourStep(merged);
    OwnPaletteColourStep(quantised, Quantised);
    ExpectInKitRange(quantised);
    if (limit == OwnPaletteColours) {
      EXPECT_EQ(error(quantised), error(converted));
      EXPECT_EQ(error(merged), error(converted));
    } else {
      EXPECT_LT(error(quantised), error(merged) / 2);
    }
  }
}

// ---- dithering against a gradient -------------------------------------------------------

// The mean error of 4 x 4 blocks' mean colours: what the eye sees of a fine pattern.
double BlockError(const GBitmap& image, const RGBQUAD (&truePalette)[PaletteEntries], const GBitmap& original) {
  const std::size_t rowBytes = RowBytes(image);
  const int width = image.InfoHeader.biWidth, height = image.InfoHeader.biHeight;
  double error = 0;
  int blocks = 0;
  for (int by = 0; by + 4 <= height; by += 4)
    for (int bx = 0; bx + 4 <= width; bx += 4, ++blocks) {
      int d[3] = {0, 0, 0};
      for (int y = by; y < by + 4; ++y)
        for (int x = bx; x < bx + 4; ++x) {
          const std::size_t at = std::size_t(y) * rowBytes + std::size_t(x);
          const RGBQUAD& got = image.Palette[image.Pixels[at]];
          const RGBQUAD& want = truePalette[original.Pixels[at]];
          d[0] += got.rgbRed - want.rgbRed;
          d[1] += got.rgbGreen - want.rgbGreen;
          d[2] += got.rgbBlue - want.rgbBlue;
        }
      for (const int v : d) error += std::abs(v) / 16.0;
    }
  return error / (3.0 * blocks);
}

// An 8-bit gradient of 256 colours, one a column, 258 x 24 with row fill: matched to the
// kit's 64 colours, and merged to fewer than 64 of its own. (The quantiser's 63 colours
// follow such a gradient so closely that the nearest of them leaves no bands to dither.)
TEST(Dithering, MatchesAGradientToSixtyFourColoursBetterOnAverage) {
  constexpr int Width = 258, Height = 24;
  constexpr std::uint32_t RowBytesHere = Width + RowFill(Width);
  std::vector<RGBQUAD> colours;
  for (int i = 0; i < 256; ++i) colours.push_back(Rgb(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2 + 60)));
  std::vector<std::uint8_t> pixels(RowBytesHere * Height, 0);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) pixels[std::size_t(y) * RowBytesHere + std::size_t(x)] = std::uint8_t(x * 255 / (Width - 1));
  GBitmap original;
  MakePicture(original, colours, pixels);
  original.InfoHeader.biWidth = Width;
  original.InfoHeader.biHeight = Height;
  RGBQUAD truePalette[PaletteEntries];
  std::memcpy(truePalette, original.Palette, PaletteBytes);
  RGBQUAD kit[PaletteEntries];
  KitCube(kit);

  struct Case {
    const char* what;
    std::function<void(GBitmap&, const ColourChoices&)> step;
    double most;  // of the plain step's error
  };
  const Case cases[] = {
      {"the kit's colours", [&](GBitmap& image, const ColourChoices& c) { KitPaletteColourStep(image, kit, c); }, 0.25},
      {"its own colours, merged", [](GBitmap& image, const ColourChoices& c) { OwnPaletteColourStep(image, c); }, 0.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GBitmap plain, dithered, again;
    CopyPicture(original, plain);
    CopyPicture(original, dithered);
    CopyPicture(original, again);
    c.step(plain, ColourChoices{});
    c.step(dithered, Dithered);
    c.step(again, Dithered);
    EXPECT_EQ(PixelsOf(dithered), PixelsOf(again));
    const double plainError = BlockError(plain, truePalette, original);
    EXPECT_LT(BlockError(dithered, truePalette, original), plainError * c.most) << plainError;
  }
}

}  // namespace

// A picture of at most 63 distinct colours keeps them all: dithering has no error to spread,
// and leaves the very bytes of the plain step.
TEST(Dithering, APictureWhoseColoursStayIsLeftAsThePlainStepLeavesIt) {
  for (const int colours : {1, 40, 63}) {
    SCOPED_TRACE(colours);
    std::vector<RGBQUAD> table;
    for (int i = 0; i < colours; ++i) table.push_back(Rgb(std::uint8_t(4 * i), std::uint8_t(250 - 3 * i), std::uint8_t(i * 37 % 256)));
    constexpr int Width = 21, Height = 9;
    constexpr std::uint32_t RowBytesHere = Width + RowFill(Width);
    std::vector<std::uint8_t> pixels(RowBytesHere * Height);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 7 % std::size_t(colours));
    GBitmap original, plain, dithered;
    MakePicture(original, table, pixels);
    original.InfoHeader.biWidth = Width;
    original.InfoHeader.biHeight = Height;
    CopyPicture(original, plain);
    CopyPicture(original, dithered);
    OwnPaletteColourStep(plain, ColourChoices{});
    OwnPaletteColourStep(dithered, Dithered);
    EXPECT_EQ(PixelsOf(dithered), PixelsOf(plain));
    EXPECT_EQ(std::memcmp(dithered.Palette, plain.Palette, PaletteBytes), 0);
  }
}
