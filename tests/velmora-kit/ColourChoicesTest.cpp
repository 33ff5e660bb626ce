// velmora-kit export --reduce and --dither: where they must not change the export (no option,
// --reduce merge, a picture that fits the kit range already) the kit is the described one byte
// for byte; where they do, every pixel still lands in the kit range, and dithering brings a
// gradient's colours closer than nearest matching does.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"

namespace kittest {
namespace {

using Bytes = std::vector<std::uint8_t>;

class ColourChoices : public testing::Test {
protected:
  // The kit that export with options makes from the picture.
  Bytes Exported(const std::filesystem::path& picture, std::vector<std::string> options) {
    const auto kit = dir / "kit.fsh";
    testsupport::WriteBytes(kit, testsupport::ReadBytes(testsupport::Fixture(SampleKit)));
    std::vector<std::string> args = {"export", "--front", picture.string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(kit.string());
    const KitRun run = RunKit(args);
    EXPECT_EQ(run.status, 0) << Shown(run);
    return testsupport::ReadBytes(kit);
  }

  testsupport::TempDir dir;
};

// A picture of 40 colours and one of many, with the kit's colours and with the picture's.
TEST_F(ColourChoices, WhereTheyMustNotDifferTheyDoNot) {
  testsupport::BmpParts few = testsupport::Bmp8(30, 20);
  for (std::uint8_t& pixel : few.pixels) pixel = std::uint8_t(pixel % 40);
  testsupport::WriteBytes(dir / "few.bmp", testsupport::BmpBytes(few));
  testsupport::WriteBytes(dir / "many.bmp", apptest::ManyColourBmp(90, 70));
  struct Case {
    const char* what;
    std::string picture;
    std::vector<std::string> options, same;
  } cases[] = {
      {"merge is the default", "many.bmp", {"--palette", "front"}, {"--palette", "front", "--reduce", "merge"}},
      {"few colours: nothing to reduce", "few.bmp", {"--palette", "front"}, {"--palette", "front", "--reduce", "quantise"}},
      {"the reduction takes no part in matching", "many.bmp", {}, {"--reduce", "quantise"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Exported(dir / c.picture, c.options), Exported(dir / c.picture, c.same));
  }
}

// The front's level-0 pixels as the colours they show.
std::vector<RGBQUAD> FrontColours(const Bytes& kit) {
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(kit, palette);
  std::vector<RGBQUAD> colours;
  for (const std::uint8_t value : KitSlotBytes(kit, KitLayout[0])) {
    EXPECT_GE(value, KitRangeStart);
    colours.push_back(palette[value]);
  }
  return colours;
}

// The error of 4 x 4 block averages against a smooth grey ramp: what the eye sees of it.
double BlockError(const std::vector<RGBQUAD>& colours, const KitSlot& slot) {
  double error = 0;
  for (std::uint32_t by = 0; by < slot.Height; by += 4)
    for (std::uint32_t bx = 0; bx < slot.Width; bx += 4) {
      double sum = 0, wanted = 0;
      for (std::uint32_t y = by; y < by + 4; ++y)
        for (std::uint32_t x = bx; x < bx + 4; ++x) {
          sum += colours[y * slot.Width + x].rgbGreen;
          wanted += 255.0 * x / (slot.Width - 1);
        }
      error += (sum - wanted) * (sum - wanted) / 256;
    }
  return error;
}

TEST_F(ColourChoices, EveryChoiceLandsInTheKitRangeAndDitheringFollowsAGradient) {
  const KitSlot& slot = KitLayout[0];
  // A grey ramp from black to white across the front.
  testsupport::BmpParts ramp = testsupport::Bmp8(std::int32_t(slot.Width), std::int32_t(slot.Height));
  for (int i = 0; i < PaletteEntries; ++i)
    for (int c = 0; c < 3; ++c) ramp.colourTable[std::size_t(4 * i + c)] = std::uint8_t(i);
  for (std::uint32_t y = 0; y < slot.Height; ++y)
    for (std::uint32_t x = 0; x < slot.Width; ++x) ramp.pixels[y * slot.Width + x] = std::uint8_t(255 * x / (slot.Width - 1));
  testsupport::WriteBytes(dir / "ramp.bmp", testsupport::BmpBytes(ramp));

  for (const std::vector<std::string>& palette : {std::vector<std::string>{}, {"--palette", "front"}}) {
    SCOPED_TRACE(palette.empty() ? "kit colours" : "own colours");
    std::vector<std::string> quantised = palette, dithered = palette;
    quantised.insert(quantised.end(), {"--reduce", "quantise"});
    dithered.push_back("--dither");
    const double plain = BlockError(FrontColours(Exported(dir / "ramp.bmp", palette)), slot);
    FrontColours(Exported(dir / "ramp.bmp", quantised));
    const double diffused = BlockError(FrontColours(Exported(dir / "ramp.bmp", dithered)), slot);
    EXPECT_LT(diffused, plain / 2) << "plain " << plain << ", dithered " << diffused;
  }
}

}  // namespace
}  // namespace kittest
