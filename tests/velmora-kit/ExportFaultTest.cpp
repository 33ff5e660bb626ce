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

using testsupport::ExportStage;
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
    run.err = WithoutRecolourNotes(run.err);
    if (seen) *seen = faults.seen;
    // The two kits' summary, checked on its own.
    const std::size_t last = run.err.size() < 2 ? std::string::npos : run.err.rfind('\n', run.err.size() - 2);
    summary = run.err.substr(last == std::string::npos ? 0 : last + 1);
    run.err.erase(run.err.size() - summary.size());
    return run;
  }

  // The undisturbed export: its result, and the operations on kit, all before those on
  // other.
  void Undisturbed() {
    std::vector<FileOperationSeen> seen;
    const KitRun run = ExportWith({}, &seen);
    ASSERT_EQ(run.status, 0) << Shown(run);
    ASSERT_EQ(summary, "2 kits exported\n");
    ASSERT_EQ(Lines(run.out).size(), 2u) << Shown(run);
    otherLine = Lines(run.out)[1] + "\n";
    ASSERT_EQ(otherLine.substr(0, other.string().size() + 8), other.string() + ": wrote ");
    full = testsupport::ReadBytes(kit);
    ASSERT_NE(full, before);
    ASSERT_EQ(testsupport::ReadBytes(other), full);
    for (const FileOperationSeen& op : seen) {
      if (op.fileName == other.string()) break;
      ASSERT_TRUE(testsupport::OfExportInto(op, kit.string())) << op.fileName;
      ops.push_back(op);
    }
    ASSERT_EQ(ops.size() * 2, seen.size());
    stages = testsupport::ExportStages(ops, kit.string());
    ASSERT_EQ(stages.back(), ExportStage::Finishing);
  }

  // The second kit was exported as if nothing had happened to the first.
  void ExpectOtherExported(const KitRun& run) {
    EXPECT_EQ(run.status, 1) << Shown(run);
    EXPECT_EQ(summary, "1 kit exported, 1 refused\n");
    EXPECT_EQ(run.out, otherLine);
    EXPECT_EQ(testsupport::ReadBytes(other), full);
  }

  testsupport::TempDir dir;
  std::filesystem::path kit = dir / "kit.fsh", other = dir / "other.fsh";
  std::vector<std::uint8_t> before, full;
  std::string otherLine;
  std::string summary;  // the last line of the last export's standard error
  std::vector<FileOperationSeen> ops;  // of the undisturbed export of kit
  std::vector<ExportStage> stages;
};

// One operation failing leaves the kit as it was, whichever it is; every operation on the
// kit failing from one on may leave it damaged, with its journal beside it for the next
// command, which puts it back.
TEST_P(ExportFault, EveryFileOperationOfTheExportFailingInTurn) {
  Undisturbed();
  const auto journal = std::filesystem::path(testsupport::JournalOf(kit.string()));
  const int count = int(ops.size());
  for (const bool fromThereOn : {false, true})
    for (int k = 1; k <= count; ++k) {
      SCOPED_TRACE(std::string(fromThereOn ? "every kit operation from " : "only ") + "operation " +
                   std::to_string(k) + ", " + testsupport::FileOperationName(ops[std::size_t(k - 1)].kind));
      int first = k;  // the operation that fails first
      if (fromThereOn)
        while (first <= count && ops[std::size_t(first - 1)].fileName != kit.string()) ++first;
      const KitRun run = ExportWith([&](int n, const FileOperationSeen& op) {
        const bool fails = fromThereOn ? n >= k && op.fileName == kit.string() : n == k;
        return fails ? testsupport::DistinctError(op.kind) : 0;
      });
      const std::string text = first > count ? std::string()
                               : fromThereOn && stages[std::size_t(first - 1)] == ExportStage::Writing
                                   ? testsupport::DamagedExportText(kit.string(), ops[std::size_t(first - 1)].kind)
                                   : testsupport::FailedExportText(kit.string(), stages[std::size_t(first - 1)],
                                                                   ops[std::size_t(first - 1)].kind);
      if (text.empty()) {
        EXPECT_EQ(run.status, 0) << Shown(run);
        EXPECT_EQ(testsupport::ReadBytes(kit), full);
        continue;
      }
      ExpectOtherExported(run);
      EXPECT_EQ(run.err, kit.string() + ": " + text + "\n");
      if (text.find("may be damaged") != std::string::npos) {
        EXPECT_EQ(FilesIn(dir.Path()).count(journal), 1u);
        // The next command on the kit puts it back, and says so.
        const KitRun info = RunKit({"info", kit.string()});
        EXPECT_TRUE(info.err.starts_with(kit.string() + ": an export into it was stopped before it had")) << info.err;
      }
      EXPECT_EQ(testsupport::ReadBytes(kit), before) << "the kit holds part of the export";
      EXPECT_EQ(FilesIn(dir.Path()).count(journal), 0u);
    }
}

// Another program cuts the kit to 5000 bytes just before one operation of the export, at
// each in turn. While the kit is opened that is refused; from then to the writes nothing is
// written; after that the read-back finds it, and what the export wrote is taken back while
// the cut stays; once the journal goes the export is final and the cut comes after it.
TEST_P(ExportFault, TheKitCutShortByAnotherProgramAtEachOperation) {
  Undisturbed();
  constexpr std::uintmax_t CutTo = 5000;
  const std::vector<std::uint8_t> cut(before.begin(), before.begin() + CutTo);
  const std::string lead = kit.string() + ": Could not write to " + kit.string() + ": ";
  for (int k = 1; k <= int(ops.size()); ++k) {
    SCOPED_TRACE("before operation " + std::to_string(k) + ", " + testsupport::FileOperationName(ops[std::size_t(k - 1)].kind));
    const KitRun run = ExportWith([&](int n, const FileOperationSeen&) {
      if (n == k) std::filesystem::resize_file(kit, CutTo);
      return 0;
    });
    const auto after = testsupport::ReadBytes(kit);
    switch (stages[std::size_t(k - 1)]) {
      case ExportStage::Opening:
        ExpectOtherExported(run);
        EXPECT_EQ(run.err, kit.string() + ": Cannot use " + kit.string() +
                               " as a kit file: the file is 5000 bytes long, shorter than a kit file (24216 "
                               "bytes).\n");
        EXPECT_EQ(after, cut);
        break;
      case ExportStage::Checking:
        ExpectOtherExported(run);
        EXPECT_EQ(run.err, lead + "another program changed the file during the export. Velmora wrote nothing to it.\n");
        EXPECT_EQ(after, cut);
        break;
      case ExportStage::Journaling:
      case ExportStage::Writing: {
        ExpectOtherExported(run);
        EXPECT_TRUE(run.err.starts_with(lead + "read back, the file ")) << run.err;
        EXPECT_TRUE(run.err.ends_with(" bytes of the file differ from what the export found: another program "
                                      "changed them meanwhile.\n"))
            << run.err;
        // The cut stays; where the export's writes grew the file again, nothing of them stays.
        ASSERT_GE(after.size(), CutTo);
        EXPECT_TRUE(std::equal(cut.begin(), cut.end(), after.begin()));
        for (std::size_t p = CutTo; p < after.size(); ++p)
          if (after[p] != 0) {
            ASSERT_EQ(after[p], before[p]) << "byte " << p;
          }
        break;
      }
      case ExportStage::Finishing:
        EXPECT_EQ(run.status, 0) << Shown(run);
        EXPECT_EQ(after, std::vector<std::uint8_t>(full.begin(), full.begin() + CutTo));
        break;
    }
    EXPECT_EQ(FilesIn(dir.Path()).count(std::filesystem::path(testsupport::JournalOf(kit.string()))), 0u);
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
