// The export through "To &FSH" with the file fault seam failing the file operations of a
// whole export one position after another, in both palette modes, and with the kit cut
// short by another program on the way: the kit ends byte for byte as it was, as the
// undisturbed export leaves it, or as the other program left it, and the message box says
// which.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "kit/KitFile.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/ExportFaults.h"

namespace apptest {
namespace {

using testsupport::ExportStage;
using testsupport::FileFaults;
using testsupport::FileOperationSeen;
using testsupport::FilesIn;

struct FaultMode {
  PaletteSource source;
  KitImageType type;
};

void PrintTo(const FaultMode& mode, std::ostream* out) {
  *out << (mode.source == PaletteSource::BmpPalette ? "BMP Palette, " : "Existing FSH Palette, ")
       << KitImageNames[static_cast<int>(mode.type)];
}

class ExportFault : public WindowTest, public testing::WithParamInterface<FaultMode> {
protected:
  // Exports the freshly loaded picture into a fresh copy of the kit in its own folder,
  // with rule deciding the file operations; leaves the kit's path in kit.
  void ExportWith(FileFaults::Rule rule, std::vector<FileOperationSeen>* seen = nullptr) {
    folder = std::make_unique<testsupport::TempDir>();
    kit = folder->Copy(SampleKit, "kit.fsh");
    Load(testsupport::Fixture(Pal8));
    boxes.shown.clear();
    // The picture is read through the same files; only the kit's operations count here.
    FileFaults faults(std::move(rule), [](const std::string& name) { return !name.ends_with(".bmp"); });
    Export(kit, GetParam().source, static_cast<int>(GetParam().type));
    if (seen) *seen = faults.seen;
  }

  // The window is ready for the next command, whatever happened.
  void ExpectWindowIdle() {
    EXPECT_FALSE(form->Busy);
    EXPECT_FALSE(form->Label4->Visible());
    EXPECT_TRUE(form->BitBtn1->Enabled());
    EXPECT_TRUE(form->BitBtn3->Enabled());
  }

  // The one message box an export that failed shows.
  std::string Shown() {
    EXPECT_EQ(boxes.shown.size(), 1u) << ShownMessages();
    if (boxes.shown.empty()) return {};
    EXPECT_EQ(boxes.shown[0].caption, "Error");
    return boxes.shown[0].text;
  }

  std::unique_ptr<testsupport::TempDir> folder;
  std::filesystem::path kit;
};

TEST_P(ExportFault, EveryFileOperationOfTheExportFailingInTurn) {
  const auto before = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  std::vector<FileOperationSeen> undisturbed;
  ExportWith({}, &undisturbed);
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
  const auto result = testsupport::ReadBytes(kit);
  ASSERT_NE(result, before);
  for (const FileOperationSeen& op : undisturbed) ASSERT_TRUE(testsupport::OfExportInto(op, kit.string()));
  const std::string undisturbedKit = kit.string();
  const std::vector<ExportStage> stages = testsupport::ExportStages(undisturbed, undisturbedKit);
  ASSERT_EQ(stages.back(), ExportStage::Finishing);

  const int count = int(undisturbed.size());
  for (const bool fromThereOn : {false, true})
    for (int k = 1; k <= count; ++k) {
      SCOPED_TRACE(std::string(fromThereOn ? "every kit operation from " : "only ") + "operation " +
                   std::to_string(k) + ", " + testsupport::FileOperationName(undisturbed[std::size_t(k - 1)].kind));
      // The operation that fails first: this one, or the first on the kit from here on.
      int first = k;
      if (fromThereOn)
        while (first <= count && undisturbed[std::size_t(first - 1)].fileName != undisturbedKit) ++first;
      ExportWith([&](int n, const FileOperationSeen& op) {
        const bool fails = fromThereOn ? n >= k && op.fileName == kit.string() : n == k;
        return fails ? testsupport::DistinctError(op.kind) : 0;
      });
      const auto after = testsupport::ReadBytes(kit);
      if (first > count) {
        EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
        EXPECT_EQ(after, result);
        continue;
      }
      const FileOperation kind = undisturbed[std::size_t(first - 1)].kind;
      const ExportStage stage = stages[std::size_t(first - 1)];
      if (fromThereOn && stage == ExportStage::Writing) {
        // Nothing could be taken back: the kit may hold part of the export, and its journal
        // stays for the next opening, which puts the kit back.
        EXPECT_EQ(Shown(), testsupport::DamagedExportText(kit.string(), kind));
        const auto journal = std::filesystem::path(testsupport::JournalOf(kit.string()));
        EXPECT_EQ(FilesIn(folder->Path()), (std::set<std::filesystem::path>{kit, journal}));
        KitFile again;
        ASSERT_TRUE(OpenKit(kit.string(), KitAccess::Look, again));
        EXPECT_EQ(testsupport::ReadBytes(kit), before);
        EXPECT_EQ(FilesIn(folder->Path()), std::set<std::filesystem::path>{kit});
        ExpectWindowIdle();
        continue;
      }
      const std::string text = testsupport::FailedExportText(kit.string(), stage, kind);
      if (text.empty()) {
        EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
        EXPECT_EQ(after, result);
      } else {
        EXPECT_EQ(Shown(), text);
        EXPECT_EQ(after, before) << "the kit holds part of the export";
      }
      EXPECT_EQ(FilesIn(folder->Path()), std::set<std::filesystem::path>{kit});
      ExpectWindowIdle();
    }
}

std::string ModeName(const testing::TestParamInfo<FaultMode>& info) {
  std::string type(KitImageNames[static_cast<int>(info.param.type)]);
  type[0] = char(type[0] - 'a' + 'A');
  return (info.param.source == PaletteSource::BmpPalette ? "BmpPalette" : "FshPalette") + type;
}

INSTANTIATE_TEST_SUITE_P(BothSources, ExportFault,
                         testing::Values(FaultMode{PaletteSource::ExistingFshPalette, KitImageType::Sleeve},
                                         FaultMode{PaletteSource::BmpPalette, KitImageType::Front}),
                         ModeName);

using ExportCutShort = WindowTest;

// Another program cuts the kit to 5000 bytes after the export read it. Before the export's
// check ahead of the writes that is seen and nothing is written; after it, the read-back
// finds it, what the export wrote is taken back, and the message says that the rest is
// another program's doing.
TEST_F(ExportCutShort, TheKitKeepsTheOtherProgramsCutAndNothingOfTheExport) {
  constexpr std::uintmax_t CutTo = 5000;
  struct Case {
    const char* what;
    PaletteSource source;
    bool duringReduction;  // else just before the nth file operation of kind at on the kit
    FileOperation at;
    int nth;
    bool written;  // the export had begun to write
  } cases[] = {
      {"during the reduction", PaletteSource::BmpPalette, true, FileOperation::Open, 0, false},
      {"at the check before the writes", PaletteSource::ExistingFshPalette, false, FileOperation::Read, 2, false},
      {"before the first write, kit palette", PaletteSource::ExistingFshPalette, false, FileOperation::Write, 1, true},
      {"before the first write, own palette", PaletteSource::BmpPalette, false, FileOperation::Write, 1, true},
  };
  testsupport::WriteBytes(dir / "colours.bmp", ManyColourBmp(160, 100));
  const auto before = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  const std::vector<std::uint8_t> cutBytes(before.begin(), before.begin() + CutTo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir folder;
    const auto kit = folder.Copy(SampleKit, "kit.fsh");
    Load(dir / "colours.bmp");
    boxes.shown.clear();
    bool cut = false;
    const auto cutOnce = [&] {
      if (!cut) std::filesystem::resize_file(kit, CutTo);
      cut = true;
    };
    int seen = 0;
    DispatchHook hook([&] {
      if (c.duringReduction) cutOnce();
    });
    {
      FileFaults faults([&](int, const FileOperationSeen& op) {
        if (!c.duringReduction && op.fileName == kit.string() && op.kind == c.at && ++seen == c.nth) cutOnce();
        return 0;
      });
      Export(kit, c.source, static_cast<int>(KitImageType::Front));
    }
    ASSERT_TRUE(cut) << "the other program never ran";
    ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
    const std::string& text = boxes.shown[0].text;
    const std::string lead = "Could not write to " + kit.string() + ": ";
    const auto after = testsupport::ReadBytes(kit);
    if (c.written) {
      EXPECT_TRUE(text.starts_with(lead + "read back, the file is ")) << text;
      EXPECT_TRUE(text.ends_with(" bytes of the file differ from what the export found: another program changed "
                                 "them meanwhile."))
          << text;
      // The cut stays; where the export's writes grew the file again, the original is back.
      ASSERT_GE(after.size(), CutTo);
      EXPECT_TRUE(std::equal(cutBytes.begin(), cutBytes.end(), after.begin()));
      for (const KitSlot& slot : KitSlots(KitImageType::Front))
        for (std::uint32_t i = 0; i < slot.Width * slot.Height; ++i) {
          const std::size_t p = std::size_t(slot.Offset) + i;
          if (p < after.size()) {
            ASSERT_EQ(after[p], before[p]) << "byte " << p;
          }
        }
    } else {
      EXPECT_EQ(text, lead + "another program changed the file during the export. Velmora wrote nothing to it.");
      EXPECT_EQ(after, cutBytes);
    }
    EXPECT_EQ(FilesIn(folder.Path()), std::set<std::filesystem::path>{kit});
    EXPECT_FALSE(form->Busy);
  }
}

}  // namespace
}  // namespace apptest
