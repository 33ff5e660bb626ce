// velmora-kit export against the window: the same pictures and choices give the same kit
// file, byte for byte; and a kit's own images, taken out and put back, stay as they were.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"
#include "tests/velmora-kit/WindowSide.h"

namespace kittest {
namespace {

std::string Name(KitImageType type) { return std::string(KitImageNames[static_cast<int>(type)]); }

// The command line for one picture as one click of the window's export.
std::vector<std::string> OneExport(const WindowStep& step, const std::filesystem::path& kit) {
  std::vector<std::string> args = {"export", "--" + Name(step.type), step.picture.string()};
  if (step.source == PaletteSource::BmpPalette) args.insert(args.end(), {"--palette", Name(step.type)});
  args.push_back(kit.string());
  return args;
}

class OneExportEqualsTheWindows : public CliAndWindow,
                                  public testing::WithParamInterface<std::tuple<PaletteSource, KitImageType>> {
protected:
  void ExpectSame(const std::filesystem::path& picture, const std::string& name) {
    const auto [source, type] = GetParam();
    SCOPED_TRACE(name);
    const WindowStep step{picture, source, type};
    const auto kit = KitCopy(name + ".fsh");
    const auto windowKit = KitCopy(name + "-window.fsh");
    const KitRun run = RunKit(OneExport(step, kit));
    EXPECT_EQ(run.status, 0) << Shown(run);
    EXPECT_EQ(WithoutRecolourNotes(run.err), "");
    ExportInWindow(windowKit, {step});
    const auto bytes = testsupport::ReadBytes(kit);
    EXPECT_EQ(bytes, testsupport::ReadBytes(windowKit));
    EXPECT_NE(bytes, testsupport::ReadBytes(testsupport::Fixture(SampleKit)));
  }
};

TEST_P(OneExportEqualsTheWindows, ForAPictureOfFewAndOneOfAllColours) {
  ExpectSame(Good("pal8.bmp"), "pal8");
  testsupport::WriteBytes(dir / "colours.bmp", apptest::ManyColourBmp(160, 100));
  ExpectSame(dir / "colours.bmp", "colours");
}

INSTANTIATE_TEST_SUITE_P(
    SourcesAndTypes, OneExportEqualsTheWindows,
    testing::Combine(testing::Values(PaletteSource::ExistingFshPalette, PaletteSource::BmpPalette),
                     testing::Values(KitImageType::Front, KitImageType::Back, KitImageType::Sleeve)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) == PaletteSource::BmpPalette ? "BmpPalette" : "KitPalette") +
             "_" + Name(std::get<1>(info.param));
    });

using ExportEqualsTheWindows = CliAndWindow;

// Top-down rows, larger headers, short colour tables, no pixel size, odd widths.
TEST_F(ExportEqualsTheWindows, ForEveryAcceptedLayout) {
  const char* pictures[] = {"pal8-0.bmp",   "pal8topdown.bmp", "pal8nonsquare.bmp", "pal8w124.bmp", "pal8w125.bmp",
                            "pal8w126.bmp", "pal8gs.bmp",      "pal8v4.bmp",        "pal8v5.bmp"};
  int n = 0;
  for (const char* picture : pictures)
    for (const PaletteSource source : {PaletteSource::ExistingFshPalette, PaletteSource::BmpPalette}) {
      const WindowStep step{Good(picture), source, KitImageType(n++ % 3)};
      SCOPED_TRACE(std::string(picture) + " " + Name(step.type) +
                   (source == PaletteSource::BmpPalette ? " in its own colours" : " in the kit's colours"));
      const auto kit = KitCopy(std::to_string(n) + ".fsh");
      const auto windowKit = KitCopy(std::to_string(n) + "-window.fsh");
      const KitRun run = RunKit(OneExport(step, kit));
      EXPECT_EQ(run.status, 0) << Shown(run);
      ExportInWindow(windowKit, {step});
      EXPECT_EQ(testsupport::ReadBytes(kit), testsupport::ReadBytes(windowKit));
    }
}

// Three pictures in one command: the one whose colours are asked for first, then the
// others in the order front, back, sleeve, each matched to the kit as the first left it.
TEST_F(ExportEqualsTheWindows, ThreePicturesAsThreeExportsInOrder) {
  testsupport::WriteBytes(dir / "colours.bmp", apptest::ManyColourBmp(120, 90));
  const auto front = Good("pal8.bmp"), back = dir / "colours.bmp", sleeve = Good("pal8w126.bmp");
  constexpr auto Own = PaletteSource::BmpPalette, Kit = PaletteSource::ExistingFshPalette;
  constexpr auto F = KitImageType::Front, B = KitImageType::Back, S = KitImageType::Sleeve;
  struct Case {
    const char* palette;
    std::vector<WindowStep> window;
  };
  const Case cases[] = {
      {"front", {{front, Own, F}, {back, Kit, B}, {sleeve, Kit, S}}},
      {"back", {{back, Own, B}, {front, Kit, F}, {sleeve, Kit, S}}},
      {"sleeve", {{sleeve, Own, S}, {front, Kit, F}, {back, Kit, B}}},
      {"kit", {{front, Kit, F}, {back, Kit, B}, {sleeve, Kit, S}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("--palette ") + c.palette);
    const auto kit = KitCopy(std::string(c.palette) + ".fsh");
    const auto windowKit = KitCopy(std::string(c.palette) + "-window.fsh");
    const KitRun run = RunKit({"export", "--sleeve", sleeve.string(), "--back", back.string(), "--front", front.string(),
                            "--palette", c.palette, kit.string()});
    EXPECT_EQ(run.status, 0) << Shown(run);
    EXPECT_EQ(WithoutRecolourNotes(run.err), "");
    ExportInWindow(windowKit, c.window);
    EXPECT_EQ(testsupport::ReadBytes(kit), testsupport::ReadBytes(windowKit));
  }
}

// An image taken out of the kit and exported back in the kit's colours: its largest slot
// comes back byte for byte (the smaller ones are scaled from it anew), and the picture is
// one that the window takes as it stands.
TEST_F(ExportEqualsTheWindows, AnExtractedImageGoesBackAsItWas) {
  const auto sample = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  const auto pictures = dir / "pictures";
  const KitRun extracted = RunKit({"extract", "-o", pictures.string(), (dir.Copy(SampleKit, "source.fsh")).string()});
  ASSERT_EQ(extracted.status, 0) << Shown(extracted);

  for (const KitImageType type : {KitImageType::Front, KitImageType::Back, KitImageType::Sleeve}) {
    const KitSlot& largest = KitSlots(type)[0];
    const auto picture = pictures / (Name(type) + "-" + std::to_string(largest.Width) + "x" +
                                     std::to_string(largest.Height) + ".bmp");
    SCOPED_TRACE(picture.filename().string());
    const auto kit = KitCopy(Name(type) + ".fsh");
    const KitRun run = RunKit({"export", "--" + Name(type), picture.string(), "--palette", "kit", kit.string()});
    EXPECT_EQ(run.status, 0) << Shown(run);
    const auto bytes = testsupport::ReadBytes(kit);
    EXPECT_EQ(apptest::SlotBytes(bytes, largest), apptest::SlotBytes(sample, largest));
    apptest::ExpectUnchangedOutside(sample, bytes, apptest::ExportRanges(type, false));
  }

  for (const KitSlot& slot : KitLayout) {
    const auto picture = pictures / (Name(slot.Type) + "-" + std::to_string(slot.Width) + "x" +
                                     std::to_string(slot.Height) + ".bmp");
    SCOPED_TRACE(picture.filename().string());
    boxes.shown.clear();
    Load(picture);
    EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
    ASSERT_TRUE(form->WorkImage.Pixels);
    EXPECT_EQ(form->WorkImage.InfoHeader.biBitCount, 8);
    EXPECT_EQ(form->WorkImage.InfoHeader.biWidth, std::int32_t(slot.Width));
    for (std::uint32_t y = 0; y < slot.Height; ++y)
      for (std::uint32_t x = 0; x < slot.Width; ++x)
        ASSERT_EQ(apptest::WorkPixel(form->WorkImage, int(x), int(y)), SamplePixel(x, y)) << x << ", " << y;
  }
}

}  // namespace
}  // namespace kittest
