// What the status bar says after "To &FSH": what the export wrote into the kit, that the kit
// held it already, or why nothing was written.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/SysUtils.h"
#include "tests/app/WindowTestSupport.h"

namespace apptest {
namespace {

using testsupport::FileFaults;
using testsupport::FileOperationSeen;

// Export takes the image type as an int, which leaves room for -1, the value the cases below pass
// for no image type.
constexpr int Front = static_cast<int>(KitImageType::Front);
constexpr int Back = static_cast<int>(KitImageType::Back);
constexpr int Sleeve = static_cast<int>(KitImageType::Sleeve);
constexpr PaletteSource KitColours = PaletteSource::ExistingFshPalette;
constexpr PaletteSource OwnColours = PaletteSource::BmpPalette;

// Each call of HomeKit gives an untouched kit under the same file name, so the expected lines can
// all say home.fsh while one case's writes never reach the next case's kit.
class StatusAfterExport : public WindowTest {
protected:
  // The sample kit as home.fsh in a folder of its own.
  std::filesystem::path HomeKit() {
    // The counter goes up here and is read again two lines below, so both name the same folder:
    // the first call makes kit1 and copies to kit1/home.fsh. The folder has to exist before the
    // copy.
    const auto folder = dir / ("kit" + std::to_string(++kits_));
    std::filesystem::create_directory(folder);
    return dir.Copy(SampleKit, "kit" + std::to_string(kits_) + "/home.fsh");
  }

private:
  // Starts at 0 for each test, since googletest builds a new fixture object for each one.
  int kits_ = 0;
};

// The run functions capture the fixture, not the window, because the loop replaces form before
// each call; a window pointer taken when the table is built would dangle.
struct Case {
  const char* what;
  std::function<void(const std::filesystem::path& kit)> run;
  const char* status;
  int boxes;  // message boxes the export shows
};

// Fails the kit's syncs: the first alone, or every one (the export's and its taking back).
FileFaults FailSyncs(const std::filesystem::path& kit, bool every) {
  // The kit path is captured by value because the function outlives this call. The count of failed
  // syncs lives in the lambda, hence mutable. With every false, the first sync finds 0, raises it
  // to 1 and gets an error, and the second finds 1 and goes through; with every true, both fail.
  return FileFaults([kit, every, failed = 0](int, const FileOperationSeen& op) mutable {
    if (op.kind != FileOperation::Sync || op.fileName != kit.string() || (failed && !every)) return 0;
    ++failed;
    return testsupport::DistinctError(op.kind);
  });
}

TEST_F(StatusAfterExport, SaysWhatWasWrittenOrWhyNothingWas) {
  const Case cases[] = {
      {"the front in the kit's colours",
       [this](const std::filesystem::path& kit) {
         Load(testsupport::Fixture(Pal8));
         Export(kit, KitColours, Front);
       },
       "Wrote the front (3 levels) into home.fsh", 0},
      {"the back in the picture's colours",
       [this](const std::filesystem::path& kit) {
         Load(testsupport::Fixture(Pal8));
         Export(kit, OwnColours, Back);
       },
       "Wrote the back (3 levels) and the palette into home.fsh", 0},
      {"the sleeve in the picture's colours",
       [this](const std::filesystem::path& kit) {
         Load(testsupport::Fixture(Pal8));
         Export(kit, OwnColours, Sleeve);
       },
       "Wrote the sleeve (3 levels) and the palette into home.fsh", 0},
      {"no image type, the picture's colours",
       [this](const std::filesystem::path& kit) {
         Load(testsupport::Fixture(Pal8));
         Export(kit, OwnColours, -1);
       },
       "Wrote the palette into home.fsh", 0},
      {"no image type, the kit's colours",
       [this](const std::filesystem::path& kit) {
         Load(testsupport::Fixture(Pal8));
         // Neither pixels nor palette are asked for, so this counts as a finished export without a
         // message box, not as a failure.
         Export(kit, KitColours, -1);
       },
       "Wrote nothing into home.fsh", 0},
      {"the same export twice, the kit's colours",
       [this](const std::filesystem::path& kit) {
         Load(testsupport::Fixture(Pal8));
         Export(kit, KitColours, Front);
         // The first export puts the front into the kit, so the second finds the same bytes there;
         // only the second one's line is still in the bar when it is checked.
         Export(kit, KitColours, Front);
       },
       "No byte changed: home.fsh already holds this front", 0},
      {"the same export twice, the picture's colours",
       [this](const std::filesystem::path& kit) {
         Load(testsupport::Fixture(Pal8));
         Export(kit, OwnColours, Sleeve);
         Export(kit, OwnColours, Sleeve);
       },
       "No byte changed: home.fsh already holds this sleeve and palette", 0},
      {"no picture",
       [this](const std::filesystem::path&) { form->BitBtn3->click(); },
       "Nothing written: there is no picture to export", 1},
      {"a file that is no kit",
       [this](const std::filesystem::path& kit) {
         // Overwrites the sample kit copied for this case with five bytes of text.
         testsupport::WriteBytes(kit, {'n', 'o', 't', 'e', 's'});
         Load(testsupport::Fixture(Pal8));
         Export(kit, KitColours, Front);
       },
       "Nothing written: cannot use home.fsh as a kit file", 1},
      {"the kit dialog cancelled",
       [this](const std::filesystem::path&) {
         Load(testsupport::Fixture(Pal8));
         dialogs.Cancel();
         // The cancelled dialog leaves the bar alone, so the line from the load still stands.
         form->BitBtn3->click();
       },
       "Loaded pal8.bmp, 127 x 64 pixels", 0},
      {"a write that the system fails and Velmora takes back",
       [this](const std::filesystem::path& kit) {
         Load(testsupport::Fixture(Pal8));
         // The faults object has to stay in scope until Export returns.
         FileFaults faults = FailSyncs(kit, false);
         Export(kit, OwnColours, Front);
       },
       "Nothing written: writing into home.fsh failed", 1},
      {"a write that cannot be taken back",
       [this](const std::filesystem::path& kit) {
         Load(testsupport::Fixture(Pal8));
         // Here the sync of the taking back fails as well, so the line can no longer promise that
         // nothing was written.
         FileFaults faults = FailSyncs(kit, true);
         Export(kit, OwnColours, Front);
       },
       "Writing into home.fsh failed: it may be damaged", 1},
      {"an error on the way",
       [this](const std::filesystem::path& kit) {
         testsupport::WriteBytes(dir / "colours.bmp", ManyColourBmp(160, 100));
         Load(dir / "colours.bmp");
         // While the colour reduction runs, the bar says what is going on.
         DispatchHook hook([&] {
           EXPECT_EQ(form->StatusBar1->SimpleText(), "Exporting into home.fsh ...");
           // The expected "stopped" line also proves that the hook ran, since without this
           // exception the export would end with another line.
           throw Exception("The window system went away");
         });
         Export(kit, OwnColours, Front);
       },
       "The export into home.fsh stopped", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form = std::make_unique<TForm1>(Application);
    form->AfterConstruction();
    // Cleared after the window is built, so that the count below covers this case alone.
    boxes.shown.clear();
    const auto kit = HomeKit();
    c.run(kit);
    EXPECT_EQ(form->StatusBar1->SimpleText(), c.status);
    EXPECT_EQ(int(boxes.shown.size()), c.boxes) << ShownMessages();
    // Both buttons must work again after every outcome, the exception included, or the user could
    // neither load nor export any more.
    EXPECT_TRUE(form->BitBtn1->Enabled());
    EXPECT_TRUE(form->BitBtn3->Enabled());
  }
}

// The text that stopped an export is what the exception display shows; the kit is as it was.
TEST_F(StatusAfterExport, AnExportStoppedByAnErrorLeavesTheKit) {
  testsupport::WriteBytes(dir / "colours.bmp", ManyColourBmp(160, 100));
  Load(dir / "colours.bmp");
  const auto kit = HomeKit();
  // Read before the export starts, to compare the whole file byte for byte afterwards.
  const auto before = testsupport::ReadBytes(kit);
  DispatchHook hook([] { throw Exception("The window system went away"); });
  Export(kit, OwnColours, Front);
  // Stops the test here if there is no box, because the next lines read the first one.
  ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
  EXPECT_EQ(boxes.shown[0].text, "The window system went away");
  EXPECT_EQ(boxes.shown[0].caption, ProgramTitle);
  EXPECT_EQ(testsupport::ReadBytes(kit), before);
  // The exception cuts the export short, yet the busy state and the label must still be put back.
  EXPECT_FALSE(form->Busy);
  EXPECT_FALSE(form->Label4->Visible());
}

}  // namespace
}  // namespace apptest
