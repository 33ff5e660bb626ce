// The palette operations against their literal transcription, on seeded random pictures:
// palette and pixels must agree byte for byte, and the reduction must take as many passes.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <tuple>

#include "image/Palette.h"
#include "kit/Fsh.h"
#include "tests/image/PaletteTestSupport.h"
#include "tests/reference/LiteralPalette.h"
#include "tests/support/TestSupport.h"

using namespace palettetest;

namespace {

const PictureShape Shapes[] = {
    // width, height, colours, duplicates, blacks, uses255, randomFill, lattice, name
    {0, 0, 0, false, false, false, false, false, "NoPixels"},
    {1, 1, 1, false, false, false, false, false, "OnePixel"},
    {5, 3, 3, false, false, false, false, false, "FewColoursWithFill"},
    {8, 8, 40, true, true, false, false, false, "BelowGoal"},
    {13, 7, 63, false, false, true, true, false, "SixtyThreeAnd255"},
    {12, 9, 64, false, true, false, false, false, "SixtyFour"},
    {16, 16, 256, false, false, true, false, false, "EveryValue"},
    {31, 17, 200, true, true, false, false, false, "DuplicatesAndBlacks"},
    {40, 30, 255, false, true, true, true, false, "ManyWithFill"},
    {64, 48, 256, true, false, true, false, false, "LargeEveryValue"},
    {3, 50, 100, true, false, false, true, false, "TallNarrow"},
    {91, 60, 256, false, true, true, true, false, "SeveralThousandPixels"},
    {40, 40, 120, false, false, false, false, true, "LatticeManyPasses"},
    {48, 32, 200, true, true, false, true, true, "LatticeDuplicatesAndBlacks"},
    {60, 20, 255, true, true, true, false, true, "LatticeEveryValue"},
};

using Case = std::tuple<PictureShape, int>;

class LiteralEquivalence : public ::testing::TestWithParam<Case> {
protected:
  void SetUp() override {
    const auto& [shape, seed] = GetParam();
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed * 1000 + shape.colours));
    RandomPicture(original, shape, random);
  }

  // Runs the product's and the literal operation on copies of the picture; both must leave
  // the same bytes and dispatch window messages as often.
  template <class Product, class Literal>
  void ExpectSame(Product product, Literal literal) {
    GBitmap fast, slow;
    CopyPicture(original, fast);
    CopyPicture(original, slow);
    int fastPasses = 0, slowPasses = 0;
    {
      PassCounter counter;
      product(fast);
      fastPasses = counter.passes;
    }
    {
      PassCounter counter;
      literal(slow);
      slowPasses = counter.passes;
    }
    EXPECT_EQ(fastPasses, slowPasses);
    EXPECT_EQ(PaletteOf(fast), PaletteOf(slow));
    EXPECT_EQ(PixelsOf(fast), PixelsOf(slow));
  }

  GBitmap original;
};

TEST_P(LiteralEquivalence, CompactAndCount) {
  EXPECT_EQ(CountUsedColours(original), reference::LiteralCountUsedColours(original));
  ExpectSame([](GBitmap& image) { CompactPalette(image, 0); },
             [](GBitmap& image) { reference::LiteralCompactPalette(image, 0); });
}

TEST_P(LiteralEquivalence, ReduceUncompacted) {
  ExpectSame(ReduceColours, reference::LiteralReduceColours);
}

TEST_P(LiteralEquivalence, SortAndPlace) {
  ExpectSame(SortPaletteByBrightness, reference::LiteralSortPaletteByBrightness);
  ExpectSame(PlaceInKitRange, reference::LiteralPlaceInKitRange);
}

TEST_P(LiteralEquivalence, WholeBmpPaletteStep) {
  ExpectSame(reference::ProductBmpPaletteStep, reference::LiteralBmpPaletteStep);
}

TEST_P(LiteralEquivalence, MatchKitPalette) {
  // The sample kit's cube of colours, and a kit range of random colours with repeats.
  testsupport::TempDir dir;
  const auto cube = dir.Copy("kit/sample-kit.fsh", "cube.fsh");
  auto bytes = testsupport::ReadBytes(cube);
  std::mt19937 random(static_cast<std::mt19937::result_type>(std::get<1>(GetParam())));
  for (int i = KitPaletteOffset; i < KitPaletteOffset + KitPaletteBytes; ++i)
    bytes[i] = static_cast<std::uint8_t>(random() % 4 * 85);
  const auto coarse = dir / "coarse.fsh";
  testsupport::WriteBytes(coarse, bytes);

  for (const auto& kit : {cube.string(), coarse.string()}) {
    SCOPED_TRACE(kit);
    bool fastMatched = false, slowMatched = false;
    ExpectSame([&](GBitmap& image) { fastMatched = MatchKitPalette(image, kit); },
               [&](GBitmap& image) { slowMatched = reference::LiteralMatchKitPalette(image, kit); });
    EXPECT_TRUE(fastMatched);
    EXPECT_TRUE(slowMatched);
  }
}

INSTANTIATE_TEST_SUITE_P(SeededPictures, LiteralEquivalence,
                         ::testing::Combine(::testing::ValuesIn(Shapes), ::testing::Range(1, 5)),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::get<0>(info.param).name + "_" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
