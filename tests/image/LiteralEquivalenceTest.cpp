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

using Case = std::tuple<PictureShape, int>;

class LiteralEquivalence : public ::testing::TestWithParam<Case> {
protected:
  void SetUp() override {
    const auto& [shape, seed] = GetParam();
    SeededPicture(original, shape, seed);
  }

  // Runs the product's and the literal operation on copies of the picture; both must leave
  // the same bytes and report progress as often, with the same colour table.
  template <class Product, class Literal>
  void ExpectSame(Product product, Literal literal) {
    const OperationResult fast = RunOnCopy(original, product);
    const OperationResult slow = RunOnCopy(original, literal);
    EXPECT_EQ(fast.paletteAtDispatch.size(), slow.paletteAtDispatch.size());
    EXPECT_EQ(fast.paletteAtDispatch, slow.paletteAtDispatch);
    EXPECT_EQ(fast.palette, slow.palette);
    EXPECT_EQ(fast.pixels, slow.pixels);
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
    ExpectSame([&](GBitmap& image) { fastMatched = MatchKitPalette(image, kit).Ok(); },
               [&](GBitmap& image) { slowMatched = reference::LiteralMatchKitPalette(image, kit); });
    EXPECT_TRUE(fastMatched);
    EXPECT_TRUE(slowMatched);
  }
}

INSTANTIATE_TEST_SUITE_P(SeededPictures, LiteralEquivalence,
                         ::testing::Combine(::testing::ValuesIn(SeededShapes()), ::testing::Range(1, 5)),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::get<0>(info.param).name + "_" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
