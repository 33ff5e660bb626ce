// CommitKitWrites on a copy of the sample kit, with the file fault seam failing or stopping
// the operations of a whole commit one position after another: the kit ends exactly as it
// was or completely written, and the outcome and the message say which; a byte that another
// program wrote meanwhile stays as it wrote it, and the message says so.

#include "kit/KitCommit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kit/KitJournal.h"
#include "kit/Qfs.h"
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

// What a commit that nothing disturbed does, operation by operation.
enum class Stage { Checking, Journaling, Writing, Finishing };

class KitCommit : public testing::Test {
protected:
  void SetUp() override {
    // Four ranges like an own-palette export's: the palette, then the front's three levels.
    // Each changes bytes of the kit, so a file holding only some of them differs from both
    // the original and the full result.
    Bytes palette(KitPaletteBytes);
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = std::uint8_t(i * 5 + 3);
    writes.push_back({KitPaletteOffset, palette});
    for (const KitSlot& slot : KitSlots(KitImageType::Front)) {
      Bytes rows(slot.Width * slot.Height);
      for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = std::uint8_t(i % 61);
      writes.push_back({slot.Offset, rows});
    }
    original = ReadBytes(Fixture(SampleKit));
    expected = original;
    for (const KitRange& range : writes) {
      const Bytes before = expected;
      ApplyKitRange(expected, range);
      ASSERT_NE(expected, before) << "a write that changes nothing shows no mixed state";
    }
    Reset();
  }

  // The kit as the export found it, and nothing else in its folder.
  void Reset() {
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) std::filesystem::remove_all(entry.path());
    WriteBytes(kit, original);
  }

  // Opens the kit for export and commits the writes with rule deciding the file operations
  // of the commit (not of the opening).
  Outcome Commit(FileFaults::Rule rule = {}, std::vector<FileOperationSeen>* seen = nullptr) {
    KitFile file;
    const Outcome opened = OpenKit(kit.string(), KitAccess::Export, file);
    EXPECT_TRUE(opened) << OutcomeText(opened);
    FileFaults faults(std::move(rule));
    Outcome result = CommitKitWrites(file, writes, expected);
    if (seen) *seen = faults.seen;
    return result;
  }

  // Every file in the kit's folder but the kit.
  std::set<std::filesystem::path> NewFiles() const {
    std::set<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      if (entry.path() != kit) files.insert(entry.path());
    return files;
  }

  std::string CouldNotWrite(const std::string& reason) const {
    return "Could not write to " + kit.string() + ": " + reason + ".";
  }

  // The operations of a commit that nothing disturbs, and the stage of each.
  void CountOperations() {
    std::vector<FileOperationSeen> seen;
    ASSERT_TRUE(Commit({}, &seen));
    Stage stage = Stage::Checking;
    for (const FileOperationSeen& op : seen) {
      if (stage == Stage::Checking && op.fileName.starts_with(journal.string())) stage = Stage::Journaling;
      if (stage == Stage::Journaling && op.fileName == kit.string()) stage = Stage::Writing;
      if (stage == Stage::Writing && op.kind == FileOperation::Remove) stage = Stage::Finishing;
      kinds.push_back(op.kind);
      stages.push_back(stage);
    }
    ASSERT_EQ(stages.back(), Stage::Finishing);
    Reset();
  }

  // No byte of the file holds what the export wrote where that differs from what the
  // export found.
  void ExpectNothingOfTheExport() const {
    const Bytes now = ReadBytes(kit);
    for (const KitRange& range : writes)
      for (std::size_t j = 0; j < range.Bytes.size(); ++j) {
        const std::size_t p = std::size_t(range.Offset) + j;
        if (p < now.size() && range.Bytes[j] != original[p]) {
          ASSERT_NE(now[p], range.Bytes[j]) << "byte " << p << " still holds the export's";
        }
      }
  }

  TempDir dir;
  std::filesystem::path kit = dir / "kit.fsh";
  std::filesystem::path journal = dir / "kit.fsh.velmora-journal";
  Bytes original, expected;
  std::vector<KitRange> writes;
  std::vector<FileOperation> kinds;  // of the undisturbed commit, by number - 1
  std::vector<Stage> stages;
};

TEST_F(KitCommit, WritesEverythingAfterItsJournalAndChecksItOnTheDisk) {
  std::vector<FileOperationSeen> seen;
  const Outcome result = Commit({}, &seen);
  EXPECT_TRUE(result) << OutcomeText(result);
  EXPECT_EQ(ReadBytes(kit), expected);
  EXPECT_TRUE(NewFiles().empty()) << "the journal is gone";
  // The journal and its folder are on the disk before the kit's first write; the kit is
  // synced and read back before the journal goes.
  std::vector<std::string> order;
  for (const FileOperationSeen& op : seen) {
    const std::string who =
        op.fileName == kit.string() ? "kit" : op.fileName.starts_with(journal.string()) ? "journal" : "folder";
    const std::string step = who + " " + FileOperationName(op.kind);
    if (order.empty() || order.back() != step) order.push_back(step);
  }
  const auto first = [&](const std::string& step) { return std::find(order.begin(), order.end(), step) - order.begin(); };
  const auto last = [&](const std::string& step) {
    return order.rend() - std::find(order.rbegin(), order.rend(), step) - 1;
  };
  EXPECT_EQ(order.front(), "kit Read") << "the check that the file is still the one read";
  EXPECT_LT(first("journal Sync"), first("folder Sync"));
  EXPECT_LT(first("folder Sync"), first("kit Write"));
  EXPECT_LT(last("kit Write"), first("kit Sync"));
  EXPECT_LT(first("kit Sync"), last("kit Read"));
  EXPECT_LT(last("kit Read"), first("journal Remove"));
  EXPECT_EQ(order.back(), "folder Sync");
}

TEST_F(KitCommit, AnExportThatChangesNothingWritesNothing) {
  KitFile file;
  ASSERT_TRUE(OpenKit(kit.string(), KitAccess::Export, file));
  const std::vector<KitRange> same = {
      {KitPaletteOffset, Bytes(original.begin() + KitPaletteOffset, original.begin() + KitPaletteOffset + KitPaletteBytes)}};
  const std::vector<KitRange> none;
  for (const auto* list : {&none, &same}) {
    FileFaults faults;
    EXPECT_TRUE(CommitKitWrites(file, *list, original));
    for (const FileOperationSeen& op : faults.seen) EXPECT_NE(op.kind, FileOperation::Write);
    EXPECT_EQ(ReadBytes(kit), original);
    EXPECT_TRUE(NewFiles().empty());
  }
}

// Any one operation failing: before the journal is whole nothing is written; after it the
// writes are taken back and checked; only the folder's sync after the journal is gone comes
// too late to matter.
TEST_F(KitCommit, EachOperationFailingLeavesTheKitAsItWas) {
  CountOperations();
  std::set<FileOperation> failed;
  for (int k = 1; k <= int(kinds.size()); ++k) {
    const FileOperation kind = kinds[std::size_t(k - 1)];
    const Stage stage = stages[std::size_t(k - 1)];
    SCOPED_TRACE("operation " + std::to_string(k) + ", " + FileOperationName(kind));
    const Outcome result =
        Commit([&](int n, const FileOperationSeen& op) { return n == k ? DistinctError(op.kind) : 0; });
    failed.insert(kind);
    if (stage == Stage::Finishing && kind == FileOperation::Sync) {
      EXPECT_TRUE(result) << OutcomeText(result);
      EXPECT_EQ(ReadBytes(kit), expected);
    } else {
      EXPECT_EQ(result.Kind, OutcomeKind::Failed);
      std::string why = DistinctReason(kind);
      if (stage == Stage::Journaling)
        why = "its journal " + journal.string() + " cannot be made (" + why + ")";
      else if (kind == FileOperation::Remove)
        why = "its journal " + journal.string() + " cannot be removed (" + why + ")";
      EXPECT_EQ(OutcomeText(result), CouldNotWrite(why) + " " +
                                   (stage <= Stage::Journaling ? NothingWritten : LeftAsItWas));
      EXPECT_EQ(ReadBytes(kit), original);
    }
    EXPECT_TRUE(NewFiles().empty());
    Reset();
  }
  EXPECT_EQ(failed, (std::set<FileOperation>{FileOperation::Open, FileOperation::Read, FileOperation::Write,
                                             FileOperation::Flush, FileOperation::Sync, FileOperation::Remove,
                                             FileOperation::Rename}));
}

// One operation of the writing fails, then every operation on the kit after it: taking back
// fails too, the message says the kit may be damaged and where its bytes are kept, and the
// next opening of the kit puts them back and says so.
TEST_F(KitCommit, TakingBackThatFailsKeepsTheJournalForTheNextOpening) {
  CountOperations();
  for (int k = 1; k <= int(kinds.size()); ++k) {
    if (stages[std::size_t(k - 1)] != Stage::Writing) continue;
    const FileOperation kind = kinds[std::size_t(k - 1)];
    SCOPED_TRACE("operation " + std::to_string(k) + ", " + FileOperationName(kind));
    const Outcome result = Commit([&](int n, const FileOperationSeen& op) {
      return n >= k && op.fileName == kit.string() ? DistinctError(op.kind) : 0;
    });
    EXPECT_EQ(result.Kind, OutcomeKind::Damaged);
    EXPECT_TRUE(OutcomeText(result).starts_with(CouldNotWrite(DistinctReason(kind)) + " Putting its original bytes back failed too ("))
        << OutcomeText(result);
    EXPECT_TRUE(EndsWith(OutcomeText(result), "its original bytes are kept in " + journal.string() +
                                            ", and Velmora puts them back when it next opens the kit."))
        << OutcomeText(result);
    EXPECT_EQ(NewFiles(), std::set<std::filesystem::path>{journal});

    KitFile again;
    ASSERT_TRUE(OpenKit(kit.string(), KitAccess::Look, again));
    EXPECT_TRUE(again.Notice.starts_with(kit.string() + ": an export into it was stopped before it had"))
        << again.Notice;
    EXPECT_EQ(again.Bytes, original);
    EXPECT_EQ(ReadBytes(kit), original);
    EXPECT_TRUE(NewFiles().empty());
    Reset();
  }
}

// A file that another program changed after the export read it is not written at all.
TEST_F(KitCommit, AFileChangedSinceTheExportReadItIsNotWrittenOver) {
  const std::string changedText = "another program changed the file during the export";
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
  } cases[] = {
      {"a byte outside the writes", [](Bytes& b) { b[8] ^= 0xFF; }},
      {"a byte inside them", [](Bytes& b) { b[KitPaletteOffset + 1] ^= 0xFF; }},
      {"cut short", [](Bytes& b) { b.resize(5000); }},
      {"grown", [](Bytes& b) { b.push_back(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KitFile file;
    ASSERT_TRUE(OpenKit(kit.string(), KitAccess::Export, file));
    Bytes changed = original;
    c.change(changed);
    WriteBytes(kit, changed);
    FileFaults faults;
    const Outcome result = CommitKitWrites(file, writes, expected);
    EXPECT_EQ(result.Kind, OutcomeKind::Failed);
    EXPECT_EQ(OutcomeText(result), CouldNotWrite(changedText) + " " + NothingWritten);
    for (const FileOperationSeen& op : faults.seen) EXPECT_NE(op.kind, FileOperation::Write);
    EXPECT_EQ(ReadBytes(kit), changed);
    EXPECT_TRUE(NewFiles().empty());
    Reset();
  }
}

// Another program cuts, grows or changes the kit at some operation of the commit. Before
// the writes that is seen and nothing is written; from then on the read-back finds it, and
// only the bytes the export wrote are taken back: what the other program wrote stays, and
// the message says whether the file is as it was.
TEST_F(KitCommit, AnotherProgramsChangesDuringTheCommitStay) {
  CountOperations();
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
  } cases[] = {
      {"cut short", [](Bytes& b) { b.resize(5000); }},
      {"cut by a byte", [](Bytes& b) { b.pop_back(); }},
      {"grown", [](Bytes& b) { b.insert(b.end(), 10, 0x55); }},
      {"a byte outside the writes", [](Bytes& b) { b[8] ^= 0xFF; }},
      {"a byte of the palette's header, next to the writes", [](Bytes& b) { b[KitPaletteOffset - 1] ^= 0xFF; }},
  };
  for (const Case& c : cases)
    for (int k = 1; k <= int(kinds.size()); ++k) {
      SCOPED_TRACE(std::string(c.what) + " at operation " + std::to_string(k) + ", " +
                   FileOperationName(kinds[std::size_t(k - 1)]));
      Bytes changed;
      const Outcome result = Commit([&](int n, const FileOperationSeen&) {
        if (n == k) {
          changed = ReadBytes(kit);
          c.change(changed);
          WriteBytes(kit, changed);
        }
        return 0;
      });
      const Bytes now = ReadBytes(kit);
      if (result) {
        // Changed after the export was final: the other program's change is all there is.
        EXPECT_EQ(stages[std::size_t(k - 1)], Stage::Finishing);
        EXPECT_EQ(now, changed);
      } else if (EndsWith(OutcomeText(result), NothingWritten)) {
        EXPECT_LE(stages[std::size_t(k - 1)], Stage::Journaling);
        EXPECT_EQ(now, changed);
      } else {
        const std::string lead = "Could not write to " + kit.string() + ": read back, the file ";
        EXPECT_TRUE(OutcomeText(result).starts_with(lead)) << OutcomeText(result);
        ExpectNothingOfTheExport();
        if (now == original)
          EXPECT_TRUE(EndsWith(OutcomeText(result), LeftAsItWas)) << OutcomeText(result);
        else
          EXPECT_TRUE(EndsWith(OutcomeText(result), " Velmora took back what it had written, but " +
                                                  std::to_string(ChangedBytes(original, now)) +
                                                  " bytes of the file differ from what the export found: another "
                                                  "program changed them meanwhile."))
              << OutcomeText(result);
      }
      EXPECT_TRUE(NewFiles().empty());
      Reset();
    }
}

// The program is killed at each operation of the commit in turn: whoever opens the kit
// next finds it as it was or completely written, never in between, and no journal stays.
TEST_F(KitCommit, AKillAtAnyOperationLosesNothing) {
  CountOperations();
  for (int k = 1; k <= int(kinds.size()); ++k) {
    SCOPED_TRACE("killed at operation " + std::to_string(k) + ", " + FileOperationName(kinds[std::size_t(k - 1)]));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KitFile file;
      if (!OpenKit(kit.string(), KitAccess::Export, file)) _exit(2);
      FileFaults faults([&](int n, const FileOperationSeen&) {
        if (n == k) raise(SIGKILL);
        return 0;
      });
      CommitKitWrites(file, writes, expected);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    const bool journalLeft = std::filesystem::exists(journal);

    KitFile after;
    const Outcome opened = OpenKit(kit.string(), KitAccess::Export, after);
    ASSERT_TRUE(opened) << OutcomeText(opened);
    if (stages[std::size_t(k - 1)] == Stage::Finishing && kinds[std::size_t(k - 1)] == FileOperation::Sync) {
      EXPECT_EQ(after.Bytes, expected) << "killed after the journal was gone: written";
      EXPECT_EQ(after.Notice, "");
    } else {
      EXPECT_EQ(after.Bytes, original);
      EXPECT_EQ(after.Notice.empty(), !journalLeft) << after.Notice;
    }
    EXPECT_TRUE(NewFiles().empty());
    Reset();
  }
}

// A kit stored QFS-compressed is written whole, packed again, and its new stream can be
// shorter than the old: the file is cut after the writes. Each operation of such a commit
// failing, or the program killed there: the kit ends as it was stored, every byte of its old
// tail included, or completely written.
TEST(PackedKitCommit, AShorterStreamFailingOrKilledLeavesTheKitAsItWas) {
  TempDir dir;
  const auto kit = dir / "packed.fsh";
  // Noise in every slot packs to nearly its own length; the flat front the export writes
  // packs shorter.
  Bytes unpacked = ReadBytes(Fixture(SampleKit));
  std::uint32_t noise = 12345;
  for (const KitSlot& slot : KitLayout)
    for (std::uint32_t i = 0; i < slot.Width * slot.Height; ++i) {
      noise = noise * 1103515245u + 12345u;
      unpacked[std::size_t(slot.Offset) + i] = std::uint8_t(192 + (noise >> 16) % 64);
    }
  Bytes stored;
  ASSERT_TRUE(QfsPack(unpacked, {}, stored));
  std::vector<KitRange> writes;
  for (const KitSlot& slot : KitSlots(KitImageType::Front)) writes.push_back({slot.Offset, Bytes(slot.Width * slot.Height, 200)});
  Bytes expected = unpacked;
  for (const KitRange& range : writes) ApplyKitRange(expected, range);
  Bytes written;
  ASSERT_TRUE(QfsPack(expected, {}, written));
  ASSERT_LT(written.size(), stored.size()) << "the new stream is shorter";

  const auto commit = [&](FileFaults::Rule rule) {
    WriteBytes(kit, stored);
    KitFile file;
    EXPECT_TRUE(OpenKit(kit.string(), KitAccess::Export, file));
    FileFaults faults(std::move(rule));
    const Outcome result = CommitKitWrites(file, writes, expected);
    return std::make_pair(result, faults.seen.size());
  };
  const std::size_t operations = commit({}).second;
  ASSERT_EQ(ReadBytes(kit), written);
  for (int k = 1; k <= int(operations); ++k) {
    SCOPED_TRACE("operation " + std::to_string(k));
    const Outcome result = commit([&](int n, const FileOperationSeen& op) { return n == k ? DistinctError(op.kind) : 0; }).first;
    const Bytes now = ReadBytes(kit);
    if (result)
      EXPECT_EQ(now, written);
    else
      EXPECT_EQ(now, stored) << OutcomeText(result);
    EXPECT_FALSE(!result && !EndsWith(OutcomeText(result), LeftAsItWas) && !EndsWith(OutcomeText(result), NothingWritten))
        << OutcomeText(result);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      commit([&](int n, const FileOperationSeen&) {
        if (n == k) raise(SIGKILL);
        return 0;
      });
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    KitFile again;
    ASSERT_TRUE(OpenKit(kit.string(), KitAccess::Look, again));
    EXPECT_TRUE(again.Stored == stored || again.Stored == written) << "killed: " << again.Notice;
    EXPECT_FALSE(std::filesystem::exists(KitJournalName(kit.string())));
  }
}

TEST(KitJournal, HoldsTheWritesAndRefusesAnythingButAWholeJournal) {
  const Bytes original(KitFileMinSize, 7);
  Bytes written = original;
  const std::vector<KitRange> writes = {{104, Bytes(10, 1)}, {24000, Bytes(16, 2)}};
  for (const KitRange& range : writes) ApplyKitRange(written, range);
  const KitJournal made = MakeKitJournal(original, written, writes, {1, 2});
  const Bytes bytes = EncodeKitJournal(made);
  KitJournal read;
  ASSERT_TRUE(DecodeKitJournal(bytes, read));
  EXPECT_EQ(read.OriginalSize, KitFileMinSize);
  EXPECT_EQ(read.WrittenSize, KitFileMinSize);
  ASSERT_EQ(read.Written.size(), 2u);
  EXPECT_EQ(read.Written[1].Offset, 24000);
  EXPECT_EQ(read.Written[1].Bytes, Bytes(16, 2));
  EXPECT_EQ(read.Original[1].Bytes, Bytes(16, 7));

  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }},
      {"cut in its ranges", [](Bytes& b) { b.resize(b.size() / 2); }},
      {"cut by its last byte", [](Bytes& b) { b.pop_back(); }},
      {"a byte changed", [](Bytes& b) { b[30] ^= 1; }},
      {"another file", [](Bytes& b) { b[0] = 'X'; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = bytes;
    c.damage(damaged);
    EXPECT_FALSE(DecodeKitJournal(damaged, read));
  }
}

}  // namespace
