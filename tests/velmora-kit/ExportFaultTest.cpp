// velmora-kit export with the file fault seam failing the file operations of a whole export
// one position after another, in both palette modes, and with the kit cut short by another
// program on the way: the kit ends byte for byte as it was, as the undisturbed export leaves
// it, or as the other program left it, standard error and the status say which, and a
// second kit of the same command is exported all the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/app/WindowTestSupport.h"
#include "tests/support/ExportFaults.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"

namespace kittest {
namespace {

using testsupport::ExportPhase;
using testsupport::FileFaults;
using testsupport::FileOperationSeen;

struct FaultMode {
  const char* name;
  std::vector<std::string> options;  // the pictures and the palette source
};

void PrintTo(const FaultMode& mode, std::ostream* out) { *out << mode.name; }

class ExportFault : public testing::TestWithParam<FaultMode> {
protected:
  void SetUp() override {
    testsupport::WriteBytes(dir / "colours.bmp", apptest::ManyColourBmp(90, 70));
    before = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  }

  // Exports into fresh copies of the sample kit, kit first, with rule deciding the file
  // operations.
  KitRun ExportWith(FileFaults::Rule rule, std::vector<FileOperationSeen>* seen = nullptr) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      if (entry.path().extension() != ".bmp") std::filesystem::remove(entry.path());
    testsupport::WriteBytes(kit, before);
    testsupport::WriteBytes(other, before);
    std::vector<std::string> args = {"export"};
    for (const std::string& option : GetParam().options)
      args.push_back(option == "colours.bmp" ? (dir / option).string() : option);
    args.insert(args.end(), {kit.string(), other.string()});
    // The pictures are read through the same files; only the kits' operations count here.
    FileFaults faults(std::move(rule), [](const std::string& name) { return !name.ends_with(".bmp"); });
    KitRun run = RunKit(args);
    if (seen) *seen = faults.seen;
    return run;
  }

  // The undisturbed export: its result, and the operations on kit, all before those on
  // other.
  void Undisturbed() {
    std::vector<FileOperationSeen> seen;
    const KitRun run = ExportWith({}, &seen);
    ASSERT_EQ(run.status, 0) << Shown(run);
    ASSERT_EQ(Lines(run.out).size(), 2u) << Shown(run);
    otherLine = Lines(run.out)[1] + "\n";
    ASSERT_EQ(otherLine.substr(0, other.string().size() + 8), other.string() + ": wrote ");
    full = testsupport::ReadBytes(kit);
    ASSERT_NE(full, before);
    ASSERT_EQ(testsupport::ReadBytes(other), full);
    for (const FileOperationSeen& op : seen) {
      if (op.fileName == other.string()) break;
      ASSERT_EQ(op.fileName, kit.string());
      kinds.push_back(op.kind);
    }
    ASSERT_EQ(kinds.size() * 2, seen.size());
    phases = testsupport::ExportPhases(seen);
    phases.resize(kinds.size());
    ASSERT_EQ(phases.back(), ExportPhase::Writing);
  }

  // The second kit was exported as if nothing had happened to the first.
  void ExpectOtherExported(const KitRun& run) {
    EXPECT_EQ(run.status, 1) << Shown(run);
    EXPECT_EQ(run.out, otherLine);
    EXPECT_EQ(testsupport::ReadBytes(other), full);
  }

  testsupport::TempDir dir;
  std::filesystem::path kit = dir / "kit.fsh", other = dir / "other.fsh";
  std::vector<std::uint8_t> before, full;
  std::string otherLine;
  std::vector<FileOperation> kinds;  // of the undisturbed export of kit
  std::vector<ExportPhase> phases;
};

// One operation failing leaves the kit as it was, whichever it is; every operation on the
// kit failing from one on leaves it perhaps damaged, and its original in a new file that
// standard error names.
TEST_P(ExportFault, EveryFileOperationOfTheExportFailingInTurn) {
  Undisturbed();
  EXPECT_EQ(std::set<FileOperation>(kinds.begin(), kinds.end()),
            (std::set<FileOperation>{FileOperation::Open, FileOperation::Read, FileOperation::Write,
                                     FileOperation::Flush, FileOperation::Sync}));
  const auto saved = std::filesystem::path(kit.string() + ".original");
  for (const bool fromThereOn : {false, true})
    for (int k = 1; k <= int(kinds.size()); ++k) {
      const FileOperation kind = kinds[std::size_t(k - 1)];
      const ExportPhase phase = phases[std::size_t(k - 1)];
      SCOPED_TRACE(std::string(fromThereOn ? "every kit operation from " : "only ") + "operation " +
                   std::to_string(k) + ", " + testsupport::FileOperationName(kind));
      const KitRun run = ExportWith([&](int n, const FileOperationSeen& op) {
        const bool fails = fromThereOn ? n >= k && op.fileName == kit.string() : n == k;
        return fails ? testsupport::DistinctError(op.kind) : 0;
      });
      ExpectOtherExported(run);
      if (fromThereOn && phase == ExportPhase::Writing) {
        EXPECT_EQ(run.err, kit.string() + ": " + testsupport::SavedOriginalText(kit.string(), kind, saved.string()) +
                               "\n");
        EXPECT_EQ(testsupport::ReadBytes(saved), before);
        EXPECT_EQ(FilesIn(dir.Path()).count(saved), 1u);
        continue;
      }
      EXPECT_EQ(run.err, kit.string() + ": " + testsupport::FailedExportText(kit.string(), phase, kind) + "\n");
      EXPECT_EQ(testsupport::ReadBytes(kit), before) << "the kit holds part of the export";
      EXPECT_EQ(FilesIn(dir.Path()).count(saved), 0u);
    }
}

// Another program cuts the kit to 5000 bytes just before one operation of the export, at
// each in turn. While the kit is read that is refused; from then to the first write nothing
// is written; after that the read-back finds it and the original is put back.
TEST_P(ExportFault, TheKitCutShortByAnotherProgramAtEachOperation) {
  Undisturbed();
  constexpr std::uintmax_t CutTo = 5000;
  const std::vector<std::uint8_t> cut(before.begin(), before.begin() + CutTo);
  const std::string lead = kit.string() + ": Could not write to " + kit.string() + ": ";
  for (int k = 1; k <= int(kinds.size()); ++k) {
    SCOPED_TRACE("before operation " + std::to_string(k) + ", " +
                 testsupport::FileOperationName(kinds[std::size_t(k - 1)]));
    const KitRun run = ExportWith([&](int n, const FileOperationSeen&) {
      if (n == k) std::filesystem::resize_file(kit, CutTo);
      return 0;
    });
    ExpectOtherExported(run);
    switch (phases[std::size_t(k - 1)]) {
      case ExportPhase::Reading:
        EXPECT_EQ(run.err, kit.string() + ": Cannot use " + kit.string() +
                               " as a kit file: the file is 5000 bytes long, shorter than a kit file (24216 "
                               "bytes).\n");
        EXPECT_EQ(testsupport::ReadBytes(kit), cut);
        break;
      case ExportPhase::Checking:
        EXPECT_EQ(run.err, lead + "another program changed the file during the export. Velmora wrote nothing to it.\n");
        EXPECT_EQ(testsupport::ReadBytes(kit), cut);
        break;
      case ExportPhase::Writing: {
        // The writes grow the cut file again; the read-back finds it short or, when the
        // last write reaches the end, filled with nothing where the cut was.
        const std::string readBack = lead + "read back, the file ";
        const std::string tail = ". The kit file was left as it was.\n";
        EXPECT_EQ(run.err.substr(0, readBack.size()), readBack) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - std::min(tail.size(), run.err.size())), tail) << run.err;
        EXPECT_EQ(testsupport::ReadBytes(kit), before);
        break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    BothSources, ExportFault,
    testing::Values(FaultMode{"KitPalette", {"--sleeve", testsupport::Fixture(apptest::Pal8).string()}},
                    FaultMode{"OwnPalette",
                              {"--front", "colours.bmp", "--back", testsupport::Fixture(apptest::Pal8).string(),
                               "--palette", "front"}}),
    [](const testing::TestParamInfo<FaultMode>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kittest
