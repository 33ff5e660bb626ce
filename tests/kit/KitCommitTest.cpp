// CommitKitWrites on a copy of the sample kit, with the file fault seam failing the
// operations of a whole commit one position after another: the kit ends exactly as it was
// or completely written, and the outcome and the message say which; only when putting the
// original back fails too is a new file made, and the message names it.

#include "kit/KitCommit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

using namespace testsupport;

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const SampleKit = "kit/sample-kit.fsh";
const std::string LeftAsItWas = "The kit file was left as it was.";
const std::string NothingWritten = "Velmora wrote nothing to it.";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class KitCommit : public testing::Test {
protected:
  void SetUp() override {
    // Four writes like an own-palette export's: the palette, then the front's three levels
    // bottom-up with row fill. Each changes bytes of the kit, so a file holding only some of
    // them differs from both the original and the full result.
    Bytes palette(KitPaletteBytes);
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = std::uint8_t(i * 5 + 3);
    writes.push_back({palette, KitPaletteOffset, 4, 0, false});
    const int fills[] = {0, 2, 3};
    for (const KitSlot& slot : KitSlots(KitImageType::Front)) {
      const int fill = fills[slot.Level];
      Bytes rows((slot.Width + fill) * slot.Height);
      for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = std::uint8_t(i % 61);
      writes.push_back({rows, slot.Offset, std::int32_t(slot.Width), fill, true});
    }
    original = ReadBytes(Fixture(SampleKit));
    expected = original;
    for (const KitImageWrite& write : writes) {
      const Bytes before = expected;
      ApplyKitImageWrite(expected, write);
      ASSERT_NE(expected, before) << "a write that changes nothing shows no mixed state";
    }
    ASSERT_EQ(expected.size(), original.size());
    Reset();
  }

  // The kit as the export found it, and nothing else in either folder.
  void Reset() {
    for (const auto* folder : {&dir, &temp})
      for (const auto& entry : std::filesystem::directory_iterator(folder->Path()))
        std::filesystem::remove_all(entry.path());
    WriteBytes(kit, original);
  }

  KitCommitResult Commit(FileFaults::Rule rule = {}, std::vector<FileOperationSeen>* seen = nullptr) {
    FileFaults faults(std::move(rule));
    KitCommitResult result = CommitKitWrites(kit.string(), original, writes);
    if (seen) *seen = faults.seen;
    return result;
  }

  // Every file in the kit's folder and the temporary folder but the kit.
  std::set<std::filesystem::path> NewFiles() const {
    std::set<std::filesystem::path> files;
    for (const auto* folder : {&dir, &temp})
      for (const auto& entry : std::filesystem::directory_iterator(folder->Path()))
        if (entry.path() != kit) files.insert(entry.path());
    return files;
  }

  std::string CouldNotWrite(const std::string& reason) const {
    return "Could not write to " + kit.string() + ": " + reason + ".";
  }
  std::string PutBackFailed(const std::string& why, const std::string& putBackWhy) const {
    return CouldNotWrite(why) + " Putting its original bytes back failed too (" + putBackWhy +
           "), so the kit file may be damaged.";
  }

  // The operations of a commit that nothing disturbs, and the number of the first after
  // the check that the file is still the one the export read: the open of the first write.
  void CountOperations() {
    std::vector<FileOperationSeen> seen;
    ASSERT_EQ(Commit({}, &seen).Outcome, KitCommitOutcome::Written);
    operations = int(seen.size());
    for (int n = 2; n <= operations && writing == 0; ++n)
      if (seen[std::size_t(n - 1)].kind == FileOperation::Open) writing = n;
    ASSERT_GT(writing, 1);
    ASSERT_EQ(seen[std::size_t(writing)].kind, FileOperation::Write);
    kinds.clear();
    for (const FileOperationSeen& op : seen) {
      ASSERT_EQ(op.fileName, kit.string());
      kinds.push_back(op.kind);
    }
    Reset();
  }

  TempDir dir, temp;
  TempFolderScope tempFolder{temp.Path()};
  std::filesystem::path kit = dir / "kit.fsh";
  std::filesystem::path besideKit = dir / "kit.fsh.original";
  std::filesystem::path inTemp = temp / "kit.fsh.original";
  Bytes original, expected;
  std::vector<KitImageWrite> writes;
  int operations = 0, writing = 0;
  std::vector<FileOperation> kinds;  // of the undisturbed commit, by number - 1
};

TEST_F(KitCommit, WritesEverythingAndChecksItOnTheDisk) {
  std::vector<FileOperationSeen> seen;
  const KitCommitResult result = Commit({}, &seen);
  EXPECT_EQ(result.Outcome, KitCommitOutcome::Written);
  EXPECT_EQ(result.Message, "");
  EXPECT_EQ(result.SavedCopy, "");
  EXPECT_EQ(ReadBytes(kit), expected);
  EXPECT_TRUE(NewFiles().empty());
  // Reported as written only after the file was synced and read back.
  ASSERT_GE(seen.size(), 3u);
  const std::size_t n = seen.size();
  EXPECT_EQ((std::vector<FileOperation>{seen[n - 3].kind, seen[n - 2].kind, seen[n - 1].kind}),
            (std::vector<FileOperation>{FileOperation::Open, FileOperation::Sync, FileOperation::Read}));
}

TEST_F(KitCommit, AnExportThatChangesNothingWritesNothing) {
  const std::vector<KitImageWrite> none;
  const std::vector<KitImageWrite> same = {
      {Bytes(original.begin() + KitPaletteOffset, original.begin() + KitPaletteOffset + KitPaletteBytes),
       KitPaletteOffset, 4, 0, false}};
  for (const auto* list : {&none, &same}) {
    FileFaults faults;
    const KitCommitResult result = CommitKitWrites(kit.string(), original, *list);
    EXPECT_EQ(result.Outcome, KitCommitOutcome::Written);
    EXPECT_EQ(result.Message, "");
    for (const FileOperationSeen& op : faults.seen) EXPECT_NE(op.kind, FileOperation::Write);
    EXPECT_EQ(ReadBytes(kit), original);
  }
}

// Any one operation failing, open and read of the check, open, write and flush of each
// write, open, sync and read of the read-back: the original is back and checked.
TEST_F(KitCommit, EachOperationFailingLeavesTheKitAsItWas) {
  CountOperations();
  std::set<FileOperation> failed;
  for (int k = 1; k <= operations; ++k) {
    const FileOperation kind = kinds[std::size_t(k - 1)];
    SCOPED_TRACE("operation " + std::to_string(k) + ", " + FileOperationName(kind));
    const KitCommitResult result =
        Commit([&](int n, const FileOperationSeen& op) { return n == k ? DistinctError(op.kind) : 0; });
    failed.insert(kind);
    EXPECT_EQ(result.Outcome, KitCommitOutcome::LeftAsItWas);
    EXPECT_EQ(result.Message,
              CouldNotWrite(DistinctReason(kind)) + " " + (k < writing ? NothingWritten : LeftAsItWas));
    EXPECT_EQ(ReadBytes(kit), original);
    EXPECT_TRUE(NewFiles().empty());
    Reset();
  }
  EXPECT_EQ(failed, (std::set<FileOperation>{FileOperation::Open, FileOperation::Read, FileOperation::Write,
                                             FileOperation::Flush, FileOperation::Sync}));
}

// One operation fails, then one of those that put the original back: every step of putting
// back is checked, and a failure there saves the original beside the kit.
TEST_F(KitCommit, PuttingBackFailingAtAnyStepSavesTheOriginal) {
  CountOperations();
  std::set<FileOperation> failed;
  for (int k = writing; k <= operations; ++k) {
    std::vector<FileOperationSeen> seen;
    Commit([&](int n, const FileOperationSeen& op) { return n == k ? DistinctError(op.kind) : 0; }, &seen);
    Reset();
    for (int j = k + 1; j <= int(seen.size()); ++j) {
      const FileOperation kind = seen[std::size_t(j - 1)].kind;
      SCOPED_TRACE("operation " + std::to_string(k) + ", then " + std::to_string(j) + ", " +
                   FileOperationName(kind));
      const KitCommitResult result = Commit(
          [&](int n, const FileOperationSeen& op) { return n == k || n == j ? DistinctError(op.kind) : 0; });
      failed.insert(kind);
      EXPECT_EQ(result.Outcome, KitCommitOutcome::SavedOriginal);
      EXPECT_EQ(result.SavedCopy, besideKit.string());
      EXPECT_EQ(result.Message, PutBackFailed(DistinctReason(kinds[std::size_t(k - 1)]), DistinctReason(kind)) +
                                    " Its original bytes are saved in " + besideKit.string() + ".");
      EXPECT_EQ(ReadBytes(besideKit), original);
      EXPECT_EQ(NewFiles(), std::set<std::filesystem::path>{besideKit});
      Reset();
    }
  }
  EXPECT_TRUE(failed.count(FileOperation::Resize)) << "putting back cuts the file to its length";
  EXPECT_EQ(failed.size(), 6u);
}

// Every operation from one position on fails: on the kit only, also on copies beside it,
// or on every file. Before the first write nothing is written; after it the original is
// saved where a file can be made, and the message names it or says that none could be.
TEST_F(KitCommit, EveryOperationFailingFromOnePositionOn) {
  CountOperations();
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> fails;  // by file name, from the position on
    std::optional<std::filesystem::path> savedIn;   // none: lost
  } cases[] = {
      {"the kit", [&](const std::string& name) { return name == kit.string(); }, besideKit},
      {"the kit's folder",
       [&](const std::string& name) { return name.rfind(dir.Path().string() + "/", 0) == 0; }, inTemp},
      {"every file", [](const std::string&) { return true; }, std::nullopt},
  };
  for (const Case& c : cases)
    for (int k = 1; k <= operations; ++k) {
      const FileOperation kind = kinds[std::size_t(k - 1)];
      SCOPED_TRACE(std::string(c.what) + " from operation " + std::to_string(k) + ", " +
                   FileOperationName(kind));
      const KitCommitResult result = Commit([&](int n, const FileOperationSeen& op) {
        return n >= k && c.fails(op.fileName) ? DistinctError(op.kind) : 0;
      });
      const std::string why = DistinctReason(kind);
      if (k < writing) {
        EXPECT_EQ(result.Outcome, KitCommitOutcome::LeftAsItWas);
        EXPECT_EQ(result.Message, CouldNotWrite(why) + " " + NothingWritten);
        EXPECT_EQ(ReadBytes(kit), original);
        EXPECT_TRUE(NewFiles().empty());
      } else if (c.savedIn) {
        EXPECT_EQ(result.Outcome, KitCommitOutcome::SavedOriginal);
        EXPECT_EQ(result.SavedCopy, c.savedIn->string());
        EXPECT_EQ(result.Message, PutBackFailed(why, DistinctReason(FileOperation::Open)) +
                                      " Its original bytes are saved in " + c.savedIn->string() + ".");
        EXPECT_EQ(ReadBytes(*c.savedIn), original);
        EXPECT_EQ(NewFiles(), std::set<std::filesystem::path>{*c.savedIn});
      } else {
        EXPECT_EQ(result.Outcome, KitCommitOutcome::Lost);
        EXPECT_EQ(result.SavedCopy, "");
        EXPECT_EQ(result.Message, PutBackFailed(why, DistinctReason(FileOperation::Open)) +
                                      " Its original bytes could not be saved either (" +
                                      DistinctReason(FileOperation::Open) + ").");
        EXPECT_TRUE(NewFiles().empty());
      }
      Reset();
    }
}

// Where the saved original goes: a new name beside the kit, never over an existing file,
// and in the temporary folder when a copy beside the kit cannot be made or checked; a copy
// that failed is not left behind.
TEST_F(KitCommit, TheSavedOriginalIsANewFileThatHoldsIt) {
  CountOperations();
  const Bytes keep = {'k', 'e', 'e', 'p'};
  struct Case {
    const char* what;
    std::vector<std::filesystem::path> taken;      // files there before
    std::optional<FileOperation> besideFails;      // on copies beside the kit
    std::filesystem::path savedIn;
  } cases[] = {
      {"a free name", {}, std::nullopt, besideKit},
      {"the name taken", {besideKit}, std::nullopt, dir / "kit.fsh.original-2"},
      {"two names taken", {besideKit, dir / "kit.fsh.original-2"}, std::nullopt, dir / "kit.fsh.original-3"},
      {"no file can be made beside it", {}, FileOperation::Open, inTemp},
      {"the copy beside cannot be written", {}, FileOperation::Flush, inTemp},
      {"the copy beside does not read back", {}, FileOperation::Read, inTemp},
      {"the name in the temporary folder taken", {inTemp}, FileOperation::Open, temp / "kit.fsh.original-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& file : c.taken) WriteBytes(file, keep);
    const KitCommitResult result = Commit([&](int n, const FileOperationSeen& op) {
      if (op.fileName == kit.string()) return n >= writing ? DistinctError(op.kind) : 0;
      const bool beside = op.fileName.rfind(dir.Path().string() + "/", 0) == 0;
      return beside && c.besideFails == op.kind ? DistinctError(op.kind) : 0;
    });
    EXPECT_EQ(result.Outcome, KitCommitOutcome::SavedOriginal);
    EXPECT_EQ(result.SavedCopy, c.savedIn.string());
    EXPECT_TRUE(EndsWith(result.Message, " Its original bytes are saved in " + c.savedIn.string() + "."))
        << result.Message;
    EXPECT_EQ(ReadBytes(c.savedIn), original);
    std::set<std::filesystem::path> files(c.taken.begin(), c.taken.end());
    files.insert(c.savedIn);
    EXPECT_EQ(NewFiles(), files);
    for (const auto& file : c.taken) EXPECT_EQ(ReadBytes(file), keep);
    Reset();
  }
}

// A file that another program changed after the export read it is not written at all.
TEST_F(KitCommit, AFileChangedSinceTheExportReadItIsNotWrittenOver) {
  const std::string changedText = "another program changed the file during the export";
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;  // empty: the file is removed
    std::string reason;
  } cases[] = {
      {"a byte outside the writes", [](Bytes& b) { b[8] ^= 0xFF; }, changedText},
      {"a byte inside them", [](Bytes& b) { b[KitPaletteOffset + 1] ^= 0xFF; }, changedText},
      {"cut short", [](Bytes& b) { b.resize(5000); }, changedText},
      {"grown", [](Bytes& b) { b.push_back(0); }, changedText},
      {"removed", nullptr, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes changed = original;
    if (c.change) {
      c.change(changed);
      WriteBytes(kit, changed);
    } else {
      std::filesystem::remove(kit);
    }
    std::vector<FileOperationSeen> seen;
    const KitCommitResult result = Commit({}, &seen);
    EXPECT_EQ(result.Outcome, KitCommitOutcome::LeftAsItWas);
    EXPECT_EQ(result.Message, CouldNotWrite(c.reason) + " " + NothingWritten);
    for (const FileOperationSeen& op : seen) EXPECT_NE(op.kind, FileOperation::Write);
    if (c.change) {
      EXPECT_EQ(ReadBytes(kit), changed);
    } else {
      EXPECT_FALSE(std::filesystem::exists(kit));
    }
    EXPECT_TRUE(NewFiles().empty());
    Reset();
  }
}

// Another program cuts, grows or changes the kit at some operation of the commit. Before
// the first write that is seen and nothing is written; from then on the read-back finds
// it and the original is put back.
TEST_F(KitCommit, AFileChangedByAnotherProgramDuringTheCommitIsPutBack) {
  CountOperations();
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
  } cases[] = {
      {"cut short", [](Bytes& b) { b.resize(5000); }},
      {"cut by a byte", [](Bytes& b) { b.pop_back(); }},
      {"grown", [](Bytes& b) { b.insert(b.end(), 10, 0x55); }},
      {"a byte outside the writes", [](Bytes& b) { b[8] ^= 0xFF; }},
  };
  for (const Case& c : cases)
    for (int k = 1; k <= operations; ++k) {
      SCOPED_TRACE(std::string(c.what) + " at operation " + std::to_string(k) + ", " +
                   FileOperationName(kinds[std::size_t(k - 1)]));
      Bytes changed;
      const KitCommitResult result = Commit([&](int n, const FileOperationSeen&) {
        if (n == k) {
          changed = ReadBytes(kit);
          c.change(changed);
          WriteBytes(kit, changed);
        }
        return 0;
      });
      EXPECT_EQ(result.Outcome, KitCommitOutcome::LeftAsItWas);
      if (EndsWith(result.Message, NothingWritten)) {
        EXPECT_LT(k, writing);
        EXPECT_EQ(ReadBytes(kit), changed);
      } else {
        EXPECT_TRUE(EndsWith(result.Message, LeftAsItWas)) << result.Message;
        const std::string lead = "Could not write to " + kit.string() + ": read back, the file ";
        EXPECT_EQ(result.Message.substr(0, lead.size()), lead);
        EXPECT_EQ(ReadBytes(kit), original);
      }
      EXPECT_TRUE(NewFiles().empty());
      Reset();
    }
}

}  // namespace
