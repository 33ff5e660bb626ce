// The smooth export's engine side: an 8-bit picture's true colours in the art's order, and
// what the plan writes into a kit in each palette mode.

#include "kit/SmoothExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/KitRange.h"
#include "tests/support/TestSupport.h"

namespace {

// A picture of 3 x 2 pixels whose values are 0..5, top row first, each value's colour red
// 10 * value, green 100 + value, blue 7.
void SixPixels(GBitmap& image, bool bottomUp) {
  constexpr std::uint32_t RowBytes = 4;  // 3 and a byte of row fill
  image.InfoHeader.biWidth = 3;
  image.InfoHeader.biHeight = bottomUp ? 2 : -2;
  image.InfoHeader.biBitCount = 8;
  image.InfoHeader.biSizeImage = 2 * RowBytes;
  for (int v = 0; v < 6; ++v) image.Palette[v] = {7, std::uint8_t(100 + v), std::uint8_t(10 * v), 0};
  image.Pixels = std::make_unique<std::uint8_t[]>(2 * RowBytes);
  const std::uint8_t top[] = {0, 1, 2, 9}, bottom[] = {3, 4, 5, 9};
  std::memcpy(image.Pixels.get() + (bottomUp ? RowBytes : 0), top, RowBytes);
  std::memcpy(image.Pixels.get() + (bottomUp ? 0 : RowBytes), bottom, RowBytes);
}

TEST(SmoothExport, AnEightBitPictureGivesItsColoursTopRowFirst) {
  for (const bool bottomUp : {true, false}) {
    SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
    GBitmap image;
    SixPixels(image, bottomUp);
    const TrueColourArt art = ArtOfBitmap(image);
    ASSERT_EQ(art.Width, 3);
    ASSERT_EQ(art.Height, 2);
    std::vector<std::uint8_t> wanted;
    for (int v = 0; v < 6; ++v) wanted.insert(wanted.end(), {std::uint8_t(10 * v), std::uint8_t(100 + v), 7, 255});
    EXPECT_EQ(art.Rgba, wanted);
  }
  // Rows the pixels do not hold stay black; no pixels at all, an empty picture.
  GBitmap cut;
  SixPixels(cut, true);
  cut.InfoHeader.biSizeImage = 4;  // the bottom row alone
  const TrueColourArt half = ArtOfBitmap(cut);
  EXPECT_EQ(std::vector<std::uint8_t>(half.Rgba.begin(), half.Rgba.begin() + 12),
            (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
  EXPECT_EQ(half.Rgba[12], 30);
  GBitmap none;
  EXPECT_TRUE(ArtOfBitmap(none).Rgba.empty());
}

TEST(SmoothExport, WritesTheLevelsAndTheOwnPaletteOnly) {
  const std::vector<std::uint8_t> sample = testsupport::ReadBytes(testsupport::Fixture("kit/sample-kit.fsh"));
  // Four broad bands of colour, so every level holds them exactly.
  TrueColourArt art{120, 80, std::vector<std::uint8_t>(120 * 80 * 4, 255)};
  const std::uint8_t bands[4][3] = {{250, 20, 20}, {20, 250, 20}, {20, 20, 250}, {240, 240, 240}};
  for (std::size_t i = 0; i < 120 * 80; ++i) std::memcpy(&art.Rgba[4 * i], bands[i / 120 / 20], 3);
  for (const PaletteSource source : {PaletteSource::BmpPalette, PaletteSource::ExistingFshPalette}) {
    const bool own = source == PaletteSource::BmpPalette;
    SCOPED_TRACE(own ? "own colours" : "the kit's colours");
    std::vector<std::uint8_t> kit = sample;
    const SmoothExportPlan plan = PlanSmoothExport(art, KitImageType::Sleeve, source, {}, kit);
    EXPECT_EQ(plan.Plan.Palette, own);
    EXPECT_EQ(plan.Plan.Image, KitImageType::Sleeve);
    EXPECT_EQ(DescribePlan(plan.Plan), own ? "palette and sleeve (3 levels)" : "sleeve (3 levels)");
    for (const KitRange& range : plan.Plan.Writes) {
      const auto at = kit.begin() + range.Offset;
      EXPECT_TRUE(std::equal(range.Bytes.begin(), range.Bytes.end(), at));
    }
    RGBQUAD palette[PaletteEntries];
    CopyKitPalette(kit, palette);
    for (const KitSlot& slot : KitSlots(KitImageType::Sleeve)) {
      const std::vector<std::uint8_t> values = KitSlotBytes(kit, slot);
      for (const std::uint8_t v : values) ASSERT_GE(v, KitRangeStart);
      if (own) {
        // Near the band's colour in the middle of each band (the palette's colour for it
        // stands among the band's blends with its neighbours).
        for (int b = 0; b < 4; ++b) {
          const RGBQUAD& e = palette[values[(slot.Height * std::uint32_t(2 * b + 1) / 8) * slot.Width + slot.Width / 2]];
          EXPECT_NEAR(e.rgbRed, bands[b][0], 8) << "level " << slot.Level << ", band " << b;
          EXPECT_NEAR(e.rgbGreen, bands[b][1], 8) << "level " << slot.Level << ", band " << b;
          EXPECT_NEAR(e.rgbBlue, bands[b][2], 8) << "level " << slot.Level << ", band " << b;
        }
      }
    }
    // Beyond the slots, and the palette unless it is the picture's own, nothing changes.
    std::vector<std::uint8_t> rest = kit, sampleRest = sample;
    for (const KitRange& range : plan.Plan.Writes)
      for (std::size_t i = 0; i < range.Bytes.size(); ++i)
        rest[std::size_t(range.Offset) + i] = sampleRest[std::size_t(range.Offset) + i] = 0;
    EXPECT_EQ(rest, sampleRest);
    if (!own) {
      EXPECT_TRUE(std::equal(kit.begin() + KitPaletteOffset, kit.begin() + KitPaletteOffset + KitPaletteBytes,
                             sample.begin() + KitPaletteOffset));
    }
    EXPECT_EQ(plan.Plan.Writes.size(), own ? 4u : 3u);
  }
}

}  // namespace
