// What keeps an export from doing harm: refusals before anything changes, the commands
// held off while the colour reduction lets clicks through, a close that waits, and failures
// on the way reported with the notice gone again.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/FileStream.h"
#include "platform/SysUtils.h"
#include "tests/app/WindowTestSupport.h"

namespace apptest {
namespace {

using ExportGuard = WindowTest;

constexpr const char* KitProblemPrefix = "Cannot use ";
constexpr const char* KitProblemMiddle = " as a kit file: ";

std::set<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
  std::set<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) files.insert(entry.path());
  return files;
}

TEST_F(ExportGuard, WithoutAPictureItSaysSoAndAsksForNoFile) {
  const auto kit = KitCopy();
  const auto before = testsupport::ReadBytes(kit);
  // Never loaded, then a load that the working picture refused.
  for (const char* picture : {static_cast<const char*>(nullptr), "bmpsuite/g/rgb24.bmp"}) {
    SCOPED_TRACE(picture ? picture : "nothing loaded");
    if (picture) Load(testsupport::Fixture(picture));
    const PreviewState preview = Snapshot(Preview());
    const WorkImageState image = Snapshot(form->WorkImage);
    boxes.shown.clear();
    const std::size_t asked = dialogs.requests.size();

    form->RadioGroup1->SetItemIndex(static_cast<int>(PaletteSource::BmpPalette));
    form->BitBtn3->click();
    ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
    EXPECT_EQ(boxes.shown[0].text, NoPictureText);
    EXPECT_EQ(boxes.shown[0].caption, "Error");
    EXPECT_EQ(dialogs.requests.size(), asked);
    EXPECT_TRUE(Snapshot(Preview()) == preview);
    EXPECT_TRUE(Snapshot(form->WorkImage) == image);
    EXPECT_FALSE(form->Label4->Visible());
  }
  EXPECT_EQ(testsupport::ReadBytes(kit), before);
}

// A file that cannot take an export is refused right after the dialog, with its name and
// the reason, and nothing changes anywhere.
TEST_F(ExportGuard, AFileThatIsNoKitFileIsRefusedBeforeAnythingChanges) {
  const auto sample = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  struct Case {
    const char* what;
    std::function<std::filesystem::path(const testsupport::TempDir&)> make;
    const char* reason;  // the start of it
  };
  const Case cases[] = {
      {"names no file", [](const auto& d) { return d / "missing.fsh"; }, "the file does not exist"},
      {"a folder",
       [](const auto& d) {
         std::filesystem::create_directory(d / "folder.fsh");
         return d / "folder.fsh";
       },
       "it is not a file"},
      {"empty",
       [](const auto& d) {
         testsupport::WriteBytes(d / "empty.fsh", {});
         return d / "empty.fsh";
       },
       "the file is 0 bytes long"},
      {"one byte short",
       [&](const auto& d) {
         testsupport::WriteBytes(d / "short.fsh", {sample.begin(), sample.end() - 1});
         return d / "short.fsh";
       },
       "the file is 24215 bytes long, shorter than a kit file (24216 bytes)"},
      {"no FSH signature",
       [&](const auto& d) {
         std::vector<std::uint8_t> bytes = sample;
         bytes[3] = 'X';
         testsupport::WriteBytes(d / "other.fsh", bytes);
         return d / "other.fsh";
       },
       "the file does not begin with the FSH signature \"SHPI\""},
  };

  Load(testsupport::Fixture(Pal8));
  for (const PaletteSource source : {PaletteSource::ExistingFshPalette, PaletteSource::BmpPalette})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      testsupport::TempDir folder;
      const std::filesystem::path kit = c.make(folder);
      const bool exists = std::filesystem::is_regular_file(kit);
      const auto before = exists ? testsupport::ReadBytes(kit) : std::vector<std::uint8_t>{};
      const auto files = FilesIn(folder.Path());
      const WorkImageState image = Snapshot(form->WorkImage);
      const PreviewState preview = Snapshot(Preview());
      boxes.shown.clear();

      Export(kit, source, static_cast<int>(KitImageType::Front));
      ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
      const std::string lead = KitProblemPrefix + kit.string() + KitProblemMiddle + c.reason;
      EXPECT_EQ(boxes.shown[0].text.substr(0, lead.size()), lead) << boxes.shown[0].text;
      EXPECT_EQ(boxes.shown[0].text.back(), '.');
      EXPECT_EQ(boxes.shown[0].caption, "Error");
      EXPECT_EQ(FilesIn(folder.Path()), files);
      if (exists) {
        EXPECT_EQ(testsupport::ReadBytes(kit), before);
      }
      EXPECT_TRUE(Snapshot(form->WorkImage) == image);
      EXPECT_TRUE(Snapshot(Preview()) == preview);
      EXPECT_FALSE(form->Label4->Visible());
      EXPECT_TRUE(form->BitBtn3->Enabled());
    }
}

bool OpensForWriting(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

TEST_F(ExportGuard, AFileThatCannotBeWrittenIsRefused) {
  Load(testsupport::Fixture(Pal8));
  std::filesystem::path kit = KitCopy();
  std::filesystem::permissions(kit, std::filesystem::perms::owner_read);
  // The administrator may write a read-only file; a read-only file of the kernel's is
  // closed to everyone.
  if (OpensForWriting(kit)) kit = "/sys/devices/system/cpu/online";
  if (!std::filesystem::exists(kit) || OpensForWriting(kit)) GTEST_SKIP() << "no file here that this user cannot write";
  const auto before = testsupport::ReadBytes(kit);
  Export(kit, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Front));
  ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
  EXPECT_EQ(boxes.shown[0].text, KitProblemPrefix + kit.string() + KitProblemMiddle +
                                     "the file cannot be opened for reading and writing.");
  EXPECT_EQ(testsupport::ReadBytes(kit), before);
  EXPECT_FALSE(form->Label4->Visible());
}

// A kit that another program holds (here another open file of this one, as the lock
// sees it) is waited for as long as the window waits, then refused with the holder's name;
// nothing is written.
TEST_F(ExportGuard, AKitAnotherProgramHoldsIsRefusedWithItsName) {
  Load(testsupport::Fixture(Pal8));
  const auto kit = KitCopy();
  const auto before = testsupport::ReadBytes(kit);
  TFileStream holder(kit.string(), TFileMode::fmOpenReadWrite);
  ASSERT_EQ(holder.TryLock(TFileLock::Exclusive), TLockResult::Locked);
  std::vector<std::string> whileWaiting;
  {
    DispatchHook hook([&] { whileWaiting.push_back(form->StatusBar1->SimpleText()); });
    Export(kit, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Front));
  }
  // The bar says whom the window waits for, once, before it waits.
  EXPECT_EQ(whileWaiting,
            std::vector<std::string>{"Waiting for this program, process " + std::to_string(getpid()) + " to finish with kit.fsh"});
  ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
  EXPECT_EQ(boxes.shown[0].text, KitProblemPrefix + kit.string() + KitProblemMiddle + "another program (this program, process " +
                                     std::to_string(getpid()) + ") is using the file; try again when it has finished.");
  EXPECT_EQ(boxes.shown[0].caption, "Error");
  EXPECT_EQ(testsupport::ReadBytes(kit), before);
  EXPECT_EQ(FilesIn(dir.Path()).count(dir / "kit.fsh.velmora-journal"), 0u);
  EXPECT_FALSE(form->Busy);
}

// An FSH file whose directory does not put the kit's images where the fixed layout expects
// them (a game's texture that is no kit) is written only when the user says so: the box
// asks, with "do not write" as its default.
TEST_F(ExportGuard, AFileWhoseDirectoryDisagreesIsWrittenOnlyWhenTheUserSaysSo) {
  // One 256 x 256 texture after a directory of one entry, as a stadium's FSH file holds it.
  std::vector<std::uint8_t> stadium(16 + 8 + 16 + 256 * 256 + 1024, 0);
  const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) stadium[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
  };
  std::memcpy(stadium.data(), "SHPI", 4);
  put(4, std::uint32_t(stadium.size()), 4);
  put(8, 1, 4);
  std::memcpy(stadium.data() + 12, "GIMX", 4);
  std::memcpy(stadium.data() + 16, "tex0", 4);
  put(20, 24, 4);
  put(24, 0x7B, 1);
  put(28, 256, 2);
  put(30, 256, 2);
  Load(testsupport::Fixture(Pal8));
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer == IDOK ? "written anyway" : "not written");
    const auto kit = dir / (answer == IDOK ? "stadium-written.fsh" : "stadium.fsh");
    testsupport::WriteBytes(kit, stadium);
    boxes.shown.clear();
    boxes.answer = answer;
    Export(kit, PaletteSource::ExistingFshPalette, static_cast<int>(KitImageType::Sleeve));
    ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
    EXPECT_EQ(boxes.shown[0].text, kit.string() +
                                       ": the file's directory does not put front-100x100 where the fixed layout "
                                       "expects it. It may not be a kit file. Write into it all the same?");
    EXPECT_EQ(boxes.shown[0].caption, ProgramTitle);
    EXPECT_EQ(boxes.shown[0].flags, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
    const auto after = testsupport::ReadBytes(kit);
    if (answer == IDOK) {
      EXPECT_NE(after, stadium);
      EXPECT_EQ(form->StatusBar1->SimpleText(), "Wrote the sleeve (3 levels) into stadium-written.fsh");
    } else {
      EXPECT_EQ(after, stadium);
      EXPECT_EQ(form->StatusBar1->SimpleText(), "Nothing written: cannot use stadium.fsh as a kit file");
    }
    EXPECT_FALSE(form->Busy);
  }
}

// After an export in the picture's own colours the window says which of the kit's other
// images the new palette recolours; one in the kit's colours recolours nothing.
TEST_F(ExportGuard, ItSaysWhichImagesAnOwnPaletteRecolours) {
  Load(testsupport::Fixture(Pal8));
  const auto kit = KitCopy();
  Export(kit, PaletteSource::ExistingFshPalette, static_cast<int>(KitImageType::Back));
  EXPECT_TRUE(recolourNotes.empty());
  Load(testsupport::Fixture(Pal8));
  Export(kit, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Front));
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
  EXPECT_EQ(recolourNotes, std::vector<std::string>{kit.string() +
                                                     ": the front's own colours also change how the back and the "
                                                     "sleeve look: their pixels use the kit range."});
  // The same palette again changes no colour, and so recolours nothing.
  recolourNotes.clear();
  Export(kit, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Front));
  EXPECT_TRUE(recolourNotes.empty());
}

// The kit file goes away while the reduction runs: the writes find nothing to open, create
// nothing, and the user hears of it.
TEST_F(ExportGuard, AWriteThatFailsIsReported) {
  testsupport::WriteBytes(dir / "colours.bmp", ManyColourBmp(160, 100));
  Load(dir / "colours.bmp");
  testsupport::TempDir folder;
  const auto kit = folder.Copy(SampleKit);
  DispatchHook hook([&] { std::filesystem::remove(kit); });
  Export(kit, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Front));
  ASSERT_GE(hook.calls, 1);
  ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
  EXPECT_EQ(boxes.shown[0].text,
            "Could not write to " + kit.string() +
                ": another program removed or replaced the file during the export. Velmora wrote nothing to it.");
  EXPECT_EQ(boxes.shown[0].caption, "Error");
  EXPECT_TRUE(FilesIn(folder.Path()).empty());
  EXPECT_FALSE(form->Label4->Visible());
  EXPECT_FALSE(form->Busy);
  EXPECT_TRUE(form->BitBtn1->Enabled());
  EXPECT_TRUE(form->BitBtn3->Enabled());
}

// An exception that ends an export is shown as the program shows exceptions; the notice
// goes, the commands come back, and the kit file is untouched.
TEST_F(ExportGuard, AnExceptionEndsTheExportAndHidesTheNotice) {
  struct Case {
    const char* what;
    PaletteSource source;
    std::function<void(TForm1&)> spoil;  // before the export
    std::function<void()> during;        // at each pass of the reduction
    const char* text;
  };
  const Case cases[] = {
      {"the preview cannot decode the picture", PaletteSource::ExistingFshPalette,
       [](TForm1& f) { f.WorkImage.FileHeader.bfType = 0; }, nullptr, InvalidBitmapText},
      {"the reduction raises", PaletteSource::BmpPalette, nullptr,
       [] { throw Exception("The window system gave up"); }, "The window system gave up"},
  };
  testsupport::WriteBytes(dir / "colours.bmp", ManyColourBmp(160, 100));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(dir / "colours.bmp");
    if (c.spoil) c.spoil(*form);
    const auto kit = KitCopy(std::string(c.what) + ".fsh");
    const auto before = testsupport::ReadBytes(kit);
    boxes.shown.clear();
    {
      DispatchHook hook(c.during);
      Export(kit, c.source, static_cast<int>(KitImageType::Front));
    }
    ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
    EXPECT_EQ(boxes.shown[0].text, c.text);
    EXPECT_EQ(boxes.shown[0].caption, ProgramTitle);
    EXPECT_EQ(boxes.shown[0].flags, MB_OK | MB_ICONSTOP);
    EXPECT_FALSE(form->Label4->Visible());
    EXPECT_FALSE(form->Busy);
    EXPECT_TRUE(form->BitBtn1->Enabled());
    EXPECT_TRUE(form->BitBtn3->Enabled());
    EXPECT_EQ(testsupport::ReadBytes(kit), before);
  }
}

// The reduction dispatches messages between its passes: clicks and direct calls of either
// command then start nothing, and the export completes.
TEST_F(ExportGuard, NeitherCommandStartsWhileTheReductionRuns) {
  testsupport::WriteBytes(dir / "colours.bmp", ManyColourBmp(160, 100));
  Load(dir / "colours.bmp");
  const auto kit = KitCopy();
  const auto before = testsupport::ReadBytes(kit);
  bool noticeShown = true, held = true;
  std::size_t asked = 0;
  DispatchHook hook([&] {
    noticeShown = noticeShown && form->Label4->Visible();
    held = held && form->Busy && !form->BitBtn1->Enabled() && !form->BitBtn3->Enabled();
    form->BitBtn1->click();
    form->BitBtn3->click();
    form->BitBtn1Click(form->BitBtn1);
    form->BitBtn3Click(form->BitBtn3);
    asked = dialogs.requests.size();
  });
  Export(kit, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Front));

  EXPECT_GE(hook.calls, 2) << "the picture should need several passes";
  EXPECT_TRUE(noticeShown);
  EXPECT_TRUE(held);
  EXPECT_EQ(asked, 2u);  // the load's and the export's own
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
  const auto after = testsupport::ReadBytes(kit);
  ExpectUnchangedOutside(before, after, ExportRanges(KitImageType::Front, true));
  ExpectSlotsShowPicture(after, form->WorkImage, KitImageType::Front);
  EXPECT_FALSE(form->Busy);
  EXPECT_TRUE(form->BitBtn1->Enabled());
  EXPECT_TRUE(form->BitBtn3->Enabled());
  EXPECT_FALSE(form->Label4->Visible());
}

// Both selections are read once, when "To &FSH" is pressed: choices changed while the
// reduction runs leave the export exactly what it is without them.
TEST_F(ExportGuard, SelectionsChangedDuringTheReductionChangeNothing) {
  testsupport::WriteBytes(dir / "colours.bmp", ManyColourBmp(160, 100));
  Load(dir / "colours.bmp");
  const auto untouched = KitCopy("untouched.fsh");
  Export(untouched, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Front));
  const PreviewState expectedPreview = Snapshot(Preview());

  Load(dir / "colours.bmp");
  const auto kit = KitCopy();
  DispatchHook hook([&] {
    form->ComboBox1->SetItemIndex(static_cast<int>(KitImageType::Sleeve));
    form->RadioGroup1->SetItemIndex(static_cast<int>(PaletteSource::ExistingFshPalette));
  });
  Export(kit, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Front));
  ASSERT_GE(hook.calls, 1);
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
  EXPECT_EQ(testsupport::ReadBytes(kit), testsupport::ReadBytes(untouched));
  EXPECT_EQ(Snapshot(Preview()), expectedPreview);
}

// A close asked for during the export waits for it and follows once it is done.
TEST_F(ExportGuard, ClosingWaitsUntilTheExportHasFinished) {
  testsupport::WriteBytes(dir / "colours.bmp", ManyColourBmp(160, 100));
  Load(dir / "colours.bmp");
  form->Show();
  const auto kit = KitCopy();
  bool stayedOpen = true;
  DispatchHook hook([&] {
    form->Close();
    stayedOpen = stayedOpen && form->isVisible();
  });
  Export(kit, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Sleeve));
  ASSERT_GE(hook.calls, 1);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
  ExpectSlotsShowPicture(testsupport::ReadBytes(kit), form->WorkImage, KitImageType::Sleeve);
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace apptest
