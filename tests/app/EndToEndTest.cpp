// A picture from file to kit and back: load pal8.bmp through the window, export it as the
// front image, then read the front slots back through the kit file's palette.

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "tests/app/WindowTestSupport.h"

namespace apptest {
namespace {

using EndToEnd = WindowTest;

// The sample kit's range is a 4 x 4 x 4 cube of the channel values 0, 85, 170 and 255, so
// the nearest kit colour of any colour is each channel rounded to the nearest of those.
std::uint8_t NearestCubeLevel(std::uint8_t channel) {
  constexpr int Step = 85;
  return static_cast<std::uint8_t>((channel + Step / 2) / Step * Step);
}

TEST_F(EndToEnd, TheFrontSlotsShowThePictureInEitherMode) {
  for (const PaletteSource source : {PaletteSource::ExistingFshPalette, PaletteSource::BmpPalette}) {
    const bool ownPalette = source == PaletteSource::BmpPalette;
    SCOPED_TRACE(ownPalette ? "BMP Palette" : "Existing FSH Palette");
    Load(testsupport::Fixture(Pal8));
    ASSERT_TRUE(boxes.shown.empty()) << ShownMessages();
    const PreviewState original = Snapshot(Preview());
    ASSERT_EQ(original.format, pf8bit);
    const auto kit = KitCopy(ownPalette ? "own.fsh" : "kept.fsh");

    Export(kit, source, static_cast<int>(KitImageType::Front));
    ASSERT_TRUE(boxes.shown.empty()) << ShownMessages();
    const auto bytes = testsupport::ReadBytes(kit);
    ExpectSlotsShowPicture(bytes, form->WorkImage, KitImageType::Front);

    // And against the picture as it came from the file.
    std::set<std::tuple<int, int, int>> colours;
    for (const KitSlot& slot : KitSlots(KitImageType::Front)) {
      const auto slotBytes = SlotBytes(bytes, slot);
      for (int y = 0; y < int(slot.Height); ++y)
        for (int x = 0; x < int(slot.Width); ++x) {
          const Colour got = KitPaletteColour(bytes, slotBytes[std::size_t(y) * slot.Width + std::size_t(x)]);
          colours.insert({got.red, got.green, got.blue});
          if (ownPalette) continue;
          const int sx = SampledIndex(x, int(slot.Width), original.width);
          const int sy = SampledIndex(y, int(slot.Height), original.height);
          const TPaletteEntry& was = original.palette[original.rows[std::size_t(sy) * original.width + std::size_t(sx)]];
          ASSERT_EQ(got, (Colour{NearestCubeLevel(was.Red), NearestCubeLevel(was.Green), NearestCubeLevel(was.Blue)}))
              << "slot " << slot.Width << ", pixel (" << x << ", " << y << ")";
        }
    }
    // The picture keeps more than a handful of colours, and own colours fit the kit range.
    EXPECT_GT(colours.size(), 8u);
    if (ownPalette) {
      EXPECT_LT(colours.size(), 64u);
    }
  }
}

// Pictures of every accepted layout (top-down rows, larger headers, short colour tables,
// no pixel size, odd widths) come out as themselves.
TEST_F(EndToEnd, EveryAcceptedLayoutReachesTheKitAsItself) {
  const char* pictures[] = {"pal8-0.bmp",   "pal8topdown.bmp", "pal8nonsquare.bmp", "pal8w124.bmp",
                            "pal8w125.bmp", "pal8w126.bmp",    "pal8gs.bmp",        "pal8v4.bmp",
                            "pal8v5.bmp"};
  for (const char* picture : pictures) {
    SCOPED_TRACE(picture);
    Load(testsupport::Fixture(std::string("bmpsuite/g/") + picture));
    ASSERT_TRUE(form->WorkImage.Pixels);
    const auto kit = KitCopy(std::string(picture) + ".fsh");
    Export(kit, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Sleeve));
    ASSERT_TRUE(boxes.shown.empty()) << ShownMessages();
    ExpectPreviewShowsWorkImage(form->WorkImage, Preview());
    ExpectSlotsShowPicture(testsupport::ReadBytes(kit), form->WorkImage, KitImageType::Sleeve);
  }
}

}  // namespace
}  // namespace apptest
