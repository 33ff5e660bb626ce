// The export's colour steps against the chains of operations they stand for, on the seeded
// pictures and on a record without pixels: palette and pixels must agree byte for byte, and
// progress must be reported as often, with the same colour table each time.

#include "image/ColourStep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>

#include "image/CompactPalette.h"
#include "image/MatchKitPalette.h"
#include "kit/Fsh.h"
#include "tests/image/PaletteTestSupport.h"
#include "tests/reference/LiteralPalette.h"
#include "tests/support/TestSupport.h"

using namespace palettetest;

namespace {

void ExpectSame(const OperationResult& fused, const OperationResult& chain) {
  EXPECT_EQ(fused.paletteAtDispatch.size(), chain.paletteAtDispatch.size());
  EXPECT_EQ(fused.paletteAtDispatch, chain.paletteAtDispatch);
  EXPECT_EQ(fused.palette, chain.palette);
  EXPECT_EQ(fused.pixels, chain.pixels);
}

struct Kit {
  std::string name;
  RGBQUAD palette[PaletteEntries];
  std::filesystem::path file;  // a kit file holding the palette, for the chain
};

// The sample kit's cube of colours, and a palette of four levels a channel in which many
// kit entries tie for the nearest.
class KitFiles {
public:
  KitFiles() {
    const auto sample = dir.Copy("kit/sample-kit.fsh", "sample.fsh");
    auto bytes = testsupport::ReadBytes(sample);
    std::mt19937 random(KitPaletteOffset);
    for (int i = KitPaletteOffset; i < KitPaletteOffset + KitPaletteBytes; ++i)
      bytes[i] = static_cast<std::uint8_t>(random() % 4 * 85);
    const auto coarse = dir / "coarse.fsh";
    testsupport::WriteBytes(coarse, bytes);
    kits[0].name = "sample";
    kits[0].file = sample;
    kits[1].name = "coarse";
    kits[1].file = coarse;
    for (Kit& kit : kits) EXPECT_TRUE(ReadKitPalette(kit.file.string(), kit.palette));
  }

  testsupport::TempDir dir;
  Kit kits[2];
};

void KitPaletteChain(GBitmap& image, const Kit& kit) {
  CompactPalette(image, 0);
  ASSERT_TRUE(MatchKitPalette(image, kit.file.string()));
}

using Case = std::tuple<PictureShape, int>;

class ColourStepTest : public ::testing::TestWithParam<Case> {
protected:
  void SetUp() override {
    const auto& [shape, seed] = GetParam();
    SeededPicture(original, shape, seed);
  }

  GBitmap original;
};

TEST_P(ColourStepTest, OwnPaletteStepLeavesWhatTheChainLeaves) {
  ExpectSame(RunOnCopy(original, OwnPaletteColourStep),
             RunOnCopy(original, reference::ProductBmpPaletteStep));
}

TEST_P(ColourStepTest, KitPaletteStepLeavesWhatTheChainLeaves) {
  const KitFiles files;
  for (const Kit& kit : files.kits) {
    SCOPED_TRACE(kit.name);
    ExpectSame(RunOnCopy(original, [&](GBitmap& image) { KitPaletteColourStep(image, kit.palette); }),
               RunOnCopy(original, [&](GBitmap& image) { KitPaletteChain(image, kit); }));
  }
}

INSTANTIATE_TEST_SUITE_P(SeededPictures, ColourStepTest,
                         ::testing::Combine(::testing::ValuesIn(SeededShapes()), ::testing::Range(1, 5)),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::get<0>(info.param).name + "_" +
                                  std::to_string(std::get<1>(info.param));
                         });

// An empty pixel buffer, and none at all behind a size (as after a refused load).
TEST(ColourStep, RecordWithoutPixelsEndsAsAfterTheChain) {
  const KitFiles files;
  for (const bool withBuffer : {true, false}) {
    SCOPED_TRACE(withBuffer ? "empty buffer" : "no buffer");
    GBitmap image;
    MakePicture(image, {Rgb(1, 2, 3), Rgb(1, 2, 3), Rgb(0, 0, 0, 1), Rgb(200, 9, 9, 7)}, {});
    if (!withBuffer) {
      image.Pixels.reset();
      image.InfoHeader.biSizeImage = 4096;
    }
    const OperationResult own = RunOnCopy(image, OwnPaletteColourStep);
    ExpectSame(own, RunOnCopy(image, reference::ProductBmpPaletteStep));
    EXPECT_TRUE(own.paletteAtDispatch.empty());
    EXPECT_TRUE(own.pixels.empty());
    for (const Kit& kit : files.kits) {
      SCOPED_TRACE(kit.name);
      ExpectSame(RunOnCopy(image, [&](GBitmap& copy) { KitPaletteColourStep(copy, kit.palette); }),
                 RunOnCopy(image, [&](GBitmap& copy) { KitPaletteChain(copy, kit); }));
    }
  }
}

}  // namespace
