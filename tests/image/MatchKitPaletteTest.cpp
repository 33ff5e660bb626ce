#include "image/MatchKitPalette.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kit/Fsh.h"
#include "tests/image/PaletteTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace palettetest;

namespace {

class MatchKitPaletteTest : public ::testing::Test {
protected:
  // A copy of the sample kit whose kit range is all blue except the entries given.
  std::filesystem::path KitWith(const std::vector<std::pair<int, RGBQUAD>>& entries,
                                const std::string& name = "kit.fsh") {
    const auto path = dir.Copy("kit/sample-kit.fsh", name);
    auto bytes = testsupport::ReadBytes(path);
    auto set = [&](int index, const RGBQUAD& colour) {
      std::memcpy(&bytes[KitPaletteOffset + index * sizeof(RGBQUAD)], &colour, sizeof colour);
    };
    for (int k = KitRangeStart; k < PaletteEntries; ++k) set(k, Rgb(0, 0, 255, 255));
    for (const auto& [index, colour] : entries) set(index, colour);
    testsupport::WriteBytes(path, bytes);
    return path;
  }

  static std::vector<std::uint8_t> KitPaletteOf(const std::filesystem::path& kit) {
    const auto bytes = testsupport::ReadBytes(kit);
    return {bytes.begin() + KitPaletteOffset, bytes.begin() + KitPaletteOffset + KitPaletteBytes};
  }

  testsupport::TempDir dir;
};

TEST_F(MatchKitPaletteTest, EqualDistancesGoToTheLowerKitEntry) {
  const auto kit = KitWith({{200, Rgb(250, 0, 0, 255)}, {230, Rgb(255, 5, 0, 255)}});
  GBitmap image;
  MakePicture(image, {Rgb(255, 0, 0)}, {0, 0, 0, 0});
  ASSERT_TRUE(MatchKitPalette(image, kit.string()));
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{200, 200, 200, 200}));
  EXPECT_EQ(PaletteOf(image), KitPaletteOf(kit));
}

TEST_F(MatchKitPaletteTest, OnlyTheKitRangeIsSearched) {
  // Entry 5 of the kit palette matches red exactly but lies below the kit range; of the
  // two exact greens in the range the lower wins; two colours may share an entry.
  const auto kit = KitWith({{5, Rgb(255, 0, 0)},
                            {210, Rgb(0, 255, 0, 17)},
                            {220, Rgb(0, 255, 0, 255)},
                            {240, Rgb(200, 0, 0, 0)},
                            {250, Rgb(10, 10, 10, 255)}});
  GBitmap image;
  // Two pixels wide with two fill bytes per row; the fill holds 7, which no colour names.
  MakePicture(image, {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(210, 5, 0)}, {0, 1, 7, 7, 2, 0, 7, 7});
  image.InfoHeader.biWidth = 2;
  image.InfoHeader.biHeight = 2;
  ASSERT_TRUE(MatchKitPalette(image, kit.string()));
  // Entry 7 is all-zero, that is black.
  EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{240, 210, 250, 250, 240, 240, 250, 250}));
  const auto palette = PaletteOf(image);
  EXPECT_EQ(palette, KitPaletteOf(kit));
  EXPECT_EQ(palette[210 * 4 + 3], 17);  // fourth bytes come over as they are
}

TEST_F(MatchKitPaletteTest, SampleKitLeavesNoValueBelowTheRange) {
  const auto kit = dir.Copy("kit/sample-kit.fsh");
  GBitmap image;
  std::vector<std::uint8_t> pixels(PaletteEntries);
  for (int i = 0; i < PaletteEntries; ++i) {
    pixels[i] = static_cast<std::uint8_t>(i);
    image.Palette[i] = Rgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i * 7));
  }
  SetPixels(image, pixels);
  ASSERT_TRUE(MatchKitPalette(image, kit.string()));
  for (std::uint8_t value : PixelsOf(image)) EXPECT_GE(value, KitRangeStart);
}

// A kit file that cannot supply all 1024 palette bytes changes nothing and says so.
TEST_F(MatchKitPaletteTest, KitFileWithoutItsPaletteChangesNothing) {
  const auto full = testsupport::ReadBytes(testsupport::Fixture("kit/sample-kit.fsh"));
  struct Case {
    const char* name;
    std::size_t length;  // 0: no file at all
    bool matched;
  };
  const std::size_t paletteEnd = KitPaletteOffset + KitPaletteBytes;
  for (const Case& c : {Case{"missing", 0, false}, Case{"ends inside the palette", paletteEnd - 1, false},
                        Case{"ends before the palette", 100, false},
                        Case{"ends right after the palette", paletteEnd, true}}) {
    SCOPED_TRACE(c.name);
    const auto kit = dir / (std::string(c.name) + ".fsh");
    if (c.length) testsupport::WriteBytes(kit, {full.begin(), full.begin() + c.length});
    GBitmap image;
    MakePicture(image, {Rgb(1, 2, 3), Rgb(4, 5, 6)}, {0, 1, 1, 0});
    const auto palette = PaletteOf(image);
    EXPECT_EQ(MatchKitPalette(image, kit.string()).Ok(), c.matched);
    if (!c.matched) {
      EXPECT_EQ(PaletteOf(image), palette);
      EXPECT_EQ(PixelsOf(image), (std::vector<std::uint8_t>{0, 1, 1, 0}));
    }
  }
  GBitmap image;
  EXPECT_FALSE(MatchKitPalette(image, dir.Path().string()));  // a folder, not a file
}

TEST_F(MatchKitPaletteTest, WithoutPixelsTakesOverThePalette) {
  const auto kit = dir.Copy("kit/sample-kit.fsh");
  GBitmap image;
  image.InfoHeader.biSizeImage = 1000;
  ASSERT_TRUE(MatchKitPalette(image, kit.string()));
  EXPECT_EQ(PaletteOf(image), KitPaletteOf(kit));
}

}  // namespace
