// The journal a stopped write leaves, as the next opening of the kit finds it: put back only
// when it is the kit's own (its file, its owner or the user's, whole) and the kit is as that
// write found it, left it or part way between; anything else stays as it is, with the kit,
// and is named. A compressed kit's stream, shorter or longer than before, is put back from
// any length a kill or a full disk leaves, its putting back too.

#include "kit/KitJournal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kit/KitCommit.h"
#include "kit/KitFile.h"
#include "kit/Qfs.h"
#include "platform/Checksum.h"
#include "tests/support/TestSupport.h"

using namespace testsupport;

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const char* const SampleKit = "kit/sample-kit.fsh";
// A user that owns nothing of the test's, for journals planted by someone else.
constexpr uid_t Planter = 65534;

Bytes Applied(Bytes kit, const std::vector<KitRange>& writes) {
  for (const KitRange& range : writes) ApplyKitRange(kit, range);
  return kit;
}

// The palette and the front, as an own-palette export writes them.
std::vector<KitRange> ExportWrites() {
  Bytes palette(KitPaletteBytes);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = std::uint8_t(i * 5 + 3);
  std::vector<KitRange> writes = {{KitPaletteOffset, palette}};
  for (const KitSlot& slot : KitSlots(KitImageType::Front))
    writes.push_back({slot.Offset, Bytes(slot.Width * slot.Height, std::uint8_t(200 + slot.Width % 7))});
  return writes;
}

class KitJournalTest : public testing::Test {
protected:
  void SetUp() override {
    original = ReadBytes(Fixture(SampleKit));
    WriteBytes(kit, original);
    writes = ExportWrites();
    written = Applied(original, writes);
  }

  // A journal that planter wrote, or Velmora, of a write from before to after.
  Bytes JournalOf(const Bytes& before, const Bytes& after, const std::vector<KitRange>& ranges) const {
    return EncodeKitJournal(MakeKitJournal(before, after, ranges, IdentityOf(kit)));
  }

  TempDir dir;
  fs::path kit = dir / "kit.fsh";
  fs::path journal = dir / "kit.fsh.velmora-journal";
  Bytes original, written;
  std::vector<KitRange> writes;
};

// Each of the journals an outsider or an accident leaves beside a kit: the kit is read as it
// is, the journal stays as it is, the notice says what was found, and an export is refused
// with the same words.
TEST_F(KitJournalTest, AJournalThatIsNotTheKitsOwnIsLeftAloneAndNamed) {
  const bool root = geteuid() == 0;
  const auto front = [&](std::uint8_t value) {
    Bytes planted = written;
    std::fill_n(planted.begin() + 104, 10000, value);
    return planted;
  };
  const auto raw = [](std::int64_t originalSize, std::int64_t writtenSize) {
    KitJournal j;
    j.OriginalSize = originalSize;
    j.WrittenSize = writtenSize;
    return EncodeKitJournal(j);
  };
  const fs::path other = dir / "other.fsh";
  WriteBytes(other, original);
  const Bytes genuine = JournalOf(original, written, writes);
  const std::string notOurs = " is not a journal Velmora left for this kit (";
  const std::string changed = "an export into it was stopped, but the kit is no longer as that export left it (";
  struct Case {
    const char* what;
    std::function<void()> plant;  // the journal, and the kit as it is found
    std::string found;            // what the notice says of it
    bool needsRoot = false;
  } cases[] = {
      {"sizes 0 and 24216, no range", [&] { WriteBytes(journal, raw(0, 24216)); },
       notOurs + "it is not a whole journal of Velmora's"},
      {"16 MiB before, no range", [&] { WriteBytes(journal, raw(KitFileMaxSize, 24216)); },
       notOurs + "it is not a whole journal of Velmora's"},
      {"100 bytes before, the rest written",
       [&] { WriteBytes(journal, JournalOf(Bytes(original.begin(), original.begin() + 100), original, {{100, Bytes(original.begin() + 100, original.end())}})); },
       notOurs + "its account of the export does not add up to a kit"},
      {"a text file", [&] { WriteBytes(journal, Bytes{'h', 'e', 'l', 'l', 'o', '\n'}); },
       notOurs + "it is not a whole journal of Velmora's"},
      {"an empty file", [&] { WriteBytes(journal, {}); }, notOurs + "it is not a whole journal of Velmora's"},
      {"a bad checksum",
       [&] {
         Bytes bad = genuine;
         bad[bad.size() - 1] ^= 1;
         WriteBytes(journal, bad);
       },
       notOurs + "it is not a whole journal of Velmora's"},
      {"cut short", [&] { WriteBytes(journal, Bytes(genuine.begin(), genuine.begin() + 500)); },
       notOurs + "it is not a whole journal of Velmora's"},
      {"a symbolic link to a journal elsewhere",
       [&] {
         fs::create_directory(dir / "elsewhere");
         WriteBytes(dir / "elsewhere" / "j", genuine);
         fs::create_symlink(dir / "elsewhere" / "j", journal);
         WriteBytes(kit, written);
       },
       notOurs + "it is a symbolic link"},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(journal.c_str(), 0600), 0); }, notOurs + "it is not a regular file"},
      {"another kit's genuine journal",
       [&] {
         WriteBytes(journal, EncodeKitJournal(MakeKitJournal(original, written, writes, IdentityOf(other))));
         WriteBytes(kit, written);
       },
       notOurs + "it is the journal of another file"},
      {"the kit changed outside the writes",
       [&] {
         WriteBytes(journal, genuine);
         Bytes theirs = written;
         theirs[8] ^= 0xFF;
         WriteBytes(kit, theirs);
       },
       changed + "bytes the export did not write differ from what it found"},
      {"the kit changed inside them",
       [&] {
         WriteBytes(journal, genuine);
         Bytes theirs = written;
         theirs[150] = 0x11;
         WriteBytes(kit, theirs);
       },
       changed + "byte 150 holds neither what it held before the export nor what it wrote there"},
      {"the kit longer",
       [&] {
         WriteBytes(journal, genuine);
         Bytes theirs = written;
         theirs.push_back(0);
         WriteBytes(kit, theirs);
       },
       changed + "it is 24217 bytes long, and the export left it 24216 bytes long"},
      {"the front planted by another user, its written bytes the kit's own",
       [&] {
         WriteBytes(kit, written);
         WriteBytes(journal, JournalOf(front(7), written, {{104, Bytes(written.begin() + 104, written.begin() + 10104)}}));
         ASSERT_EQ(chown(journal.c_str(), Planter, Planter), 0);
       },
       notOurs + "it belongs to user 65534, neither to you nor to the kit's owner", true},
      {"the directory planted by another user",
       [&] {
         Bytes planted = written;
         std::fill_n(planted.begin() + 4, 100, 0x7F);
         WriteBytes(journal, JournalOf(planted, written, {{0, Bytes(written.begin(), written.begin() + 104)}}));
         ASSERT_EQ(chown(journal.c_str(), Planter, Planter), 0);
       },
       notOurs + "it belongs to user 65534, neither to you nor to the kit's owner", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !root) continue;
    fs::remove_all(dir / "elsewhere");
    fs::remove(journal);
    WriteBytes(kit, original);
    c.plant();
    const Bytes kitFound = ReadBytes(kit);
    const auto journalFound = fs::symlink_status(journal).type();
    const Bytes journalBytes = fs::is_regular_file(fs::symlink_status(journal)) ? ReadBytes(journal) : Bytes{};

    KitFile looked;
    const Outcome opened = OpenKit(kit.string(), KitAccess::Look, looked);
    ASSERT_TRUE(opened) << OutcomeText(opened);
    EXPECT_EQ(looked.Stored, kitFound);
    EXPECT_TRUE(looked.Notice.starts_with(kit.string() + ": ")) << looked.Notice;
    EXPECT_NE(looked.Notice.find(c.found + ")"), std::string::npos) << looked.Notice;
    looked = KitFile{};
    KitFile exported;
    const Outcome refused = OpenKit(kit.string(), KitAccess::Export, exported);
    EXPECT_EQ(refused.Kind, OutcomeKind::Refused);
    EXPECT_NE(OutcomeText(refused).find(c.found + ")"), std::string::npos) << OutcomeText(refused);

    EXPECT_EQ(ReadBytes(kit), kitFound) << "the kit is left as it is";
    EXPECT_EQ(fs::symlink_status(journal).type(), journalFound) << "the journal is left where it is";
    if (!journalBytes.empty() || fs::is_regular_file(fs::symlink_status(journal))) {
      EXPECT_EQ(ReadBytes(journal), journalBytes);
    }
  }
  // The whole notice, for one of them.
  fs::remove(journal);
  WriteBytes(journal, {});
  KitFile looked;
  ASSERT_TRUE(OpenKit(kit.string(), KitAccess::Look, looked));
  EXPECT_EQ(looked.Notice, kit.string() + ": " + journal.string() +
                               " is not a journal Velmora left for this kit (it is not a whole journal of Velmora's); "
                               "Velmora left it and the kit as they are: remove it if nothing of yours needs it.");
}

// The notices name the command that was stopped.
TEST_F(KitJournalTest, TheNoticeNamesTheCommandThatWasStopped) {
  const struct {
    KitWriter writer;
    const char* words;
  } cases[] = {{KitWriter::Export, "an export"}, {KitWriter::Import, "an import"},
               {KitWriter::PaletteChange, "a palette change"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    WriteBytes(kit, written);
    WriteBytes(journal, EncodeKitJournal(MakeKitJournal(original, written, writes, IdentityOf(kit), c.writer)));
    KitFile looked;
    ASSERT_TRUE(OpenKit(kit.string(), KitAccess::Look, looked));
    const std::string noun = std::string(c.words).substr(std::string(c.words).find(' ') + 1);
    EXPECT_EQ(looked.Notice, kit.string() + ": " + c.words + " into it was stopped before it had finished; Velmora put back the " +
                                 std::to_string(ChangedBytes(original, written)) +
                                 " bytes it had changed, so the kit is as it was before that " + noun + ".");
    EXPECT_EQ(ReadBytes(kit), original);
  }
}

// Hard links are one file with one lock: a journal left through one name is found through
// another, and so after a rename, so that a second write never goes into a kit half written.
TEST_F(KitJournalTest, OneJournalWhateverNameReachesTheFile) {
  const fs::path link = dir / "b.fsh", renamed = dir / "c.fsh";
  struct Case {
    const char* what;
    std::function<void()> after;  // what happens to the names after the kill
    fs::path next;                // the name the next export goes through
  } cases[] = {
      {"a hard link", [&] { fs::create_hard_link(kit, link); }, link},
      {"the kit renamed", [&] { fs::rename(kit, renamed); }, renamed},
  };
  const std::vector<KitRange> second = {{KitPaletteOffset, Bytes(KitPaletteBytes, 0x42)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& name : {link, renamed}) fs::remove(name);
    WriteBytes(kit, original);
    // The first export, through kit.fsh, killed once its writes are in, before its journal goes.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KitFile file;
      if (!OpenKit(kit.string(), KitAccess::Export, file)) _exit(2);
      FileFaults faults([&](int, const FileOperationSeen& op) {
        if (op.kind == FileOperation::Remove) raise(SIGKILL);
        return 0;
      });
      CommitKitWrites(file, writes, written);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    c.after();

    KitFile file;
    ASSERT_TRUE(OpenKit(c.next.string(), KitAccess::Export, file));
    EXPECT_TRUE(file.Notice.find("an export into it was stopped before it had finished") != std::string::npos)
        << file.Notice;
    EXPECT_EQ(file.Stored, original) << "put back before the second export";
    ASSERT_TRUE(CommitKitWrites(file, second, Applied(original, second)));
    file = KitFile{};
    KitFile looked;
    ASSERT_TRUE(OpenKit(c.next.string(), KitAccess::Look, looked));
    EXPECT_EQ(looked.Notice, "");
    EXPECT_EQ(looked.Stored, Applied(original, second)) << "the second export alone";
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      EXPECT_FALSE(entry.path().string().ends_with(KitJournalSuffix)) << entry.path();
  }
}

// A compressed kit is written whole: its stream, packed again, may be shorter or longer
// than the old one, and the file's length changes with it.
struct PackedKit {
  Bytes stored, written;  // the file before and after
  std::vector<KitRange> writes;
  Bytes expected;  // the kit the writes make, unpacked
};

PackedKit MakePackedKit(bool longer) {
  // Noise packs to nearly its own length, a flat front much shorter.
  Bytes noisy = ReadBytes(Fixture(SampleKit)), flat = noisy;
  std::uint32_t noise = 12345;
  for (const KitSlot& slot : KitLayout)
    for (std::uint32_t i = 0; i < slot.Width * slot.Height; ++i) {
      noise = noise * 1103515245u + 12345u;
      noisy[std::size_t(slot.Offset) + i] = std::uint8_t(192 + (noise >> 16) % 64);
      flat[std::size_t(slot.Offset) + i] = slot.Type == KitImageType::Front ? 200 : noisy[std::size_t(slot.Offset) + i];
    }
  PackedKit kit;
  const Bytes& from = longer ? flat : noisy;
  const Bytes& to = longer ? noisy : flat;
  for (const KitSlot& slot : KitSlots(KitImageType::Front))
    kit.writes.push_back({slot.Offset, Bytes(to.begin() + slot.Offset, to.begin() + slot.Offset + slot.Width * slot.Height)});
  kit.expected = to;
  EXPECT_TRUE(QfsPack(from, {}, kit.stored));
  EXPECT_TRUE(QfsPack(to, {}, kit.written));
  EXPECT_EQ(kit.written.size() > kit.stored.size(), longer);
  return kit;
}

// Byte counts that tell one kind of cut from another: none, one, page edges, half way, all
// but one, all.
std::set<std::size_t> OffsetClasses(std::size_t length) {
  std::set<std::size_t> classes;
  for (const std::size_t k : {std::size_t(0), std::size_t(1), std::size_t(4095), std::size_t(4096), std::size_t(4097),
                              length / 2, length - 1, length})
    if (k <= length) classes.insert(k);
  return classes;
}

class PackedKitJournal : public KitJournalTest, public testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    KitJournalTest::SetUp();
    packed = MakePackedKit(GetParam());
    WriteBytes(kit, packed.stored);
    journalBytes = EncodeKitJournal(MakeKitJournal(packed.stored, packed.written, {{0, packed.written}}, IdentityOf(kit)));
  }

  // Opening the kit puts it back as it was stored (or finds it as wanted), and leaves no
  // journal.
  void ExpectPutBack(const std::string& when, const Bytes* wanted = nullptr) {
    KitFile looked;
    const Outcome opened = OpenKit(kit.string(), KitAccess::Look, looked);
    ASSERT_TRUE(opened) << when << ": " << OutcomeText(opened);
    EXPECT_EQ(looked.Stored, wanted ? *wanted : packed.stored) << when << ": " << looked.Notice;
    EXPECT_FALSE(fs::exists(journal)) << when;
    for (const auto& entry : fs::directory_iterator(dir.Path())) EXPECT_EQ(entry.path(), kit) << when;
  }

  PackedKit packed;
  Bytes journalBytes;
};

// Every state the write or its putting back passes through, cut at each class of offset:
// the stream written over the old one from its start (the file as long as the longer of
// the two meanwhile), then cut; put back the same way from the written stream.
TEST_P(PackedKitJournal, EveryStateBetweenIsPutBack) {
  const Bytes& before = packed.stored;
  const Bytes& after = packed.written;
  const auto over = [](const Bytes& base, const Bytes& top, std::size_t k) {
    Bytes state = base;
    if (state.size() < k) state.resize(k);
    std::copy_n(top.begin(), k, state.begin());
    return state;
  };
  std::vector<std::pair<std::string, Bytes>> states;
  for (const std::size_t k : OffsetClasses(after.size()))
    states.push_back({"written up to " + std::to_string(k), over(before, after, k)});
  states.push_back({"written and cut", after});
  for (const std::size_t k : OffsetClasses(before.size())) {
    Bytes state = over(after, before, k);
    // The longer stream is cut back only once the old bytes are in.
    states.push_back({"put back up to " + std::to_string(k), state});
  }
  for (const auto& [what, state] : states) {
    WriteBytes(kit, state);
    WriteBytes(journal, journalBytes);
    ExpectPutBack(what);
  }
}

// The writes cut short after k of their bytes and the program killed, and the putting back
// cut and killed the same way: the next opening finds the kit as it was stored.
TEST_P(PackedKitJournal, AKillInTheLastWriteAtEachClassOfOffset) {
  const auto killedAfter = [&](std::size_t k, const std::function<void()>& work) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::int64_t left = std::int64_t(k);
      bool cut = false;
      SetFileSpaceHandler([&](const std::string& name, std::int64_t, std::int64_t count) -> std::int64_t {
        if (name != kit.string()) return -1;
        const std::int64_t room = std::min(left, count);
        left -= room;
        cut = cut || room < count;
        return room;
      });
      FileFaults faults([&](int, const FileOperationSeen& op) {
        if (cut && op.fileName == kit.string()) raise(SIGKILL);
        return 0;
      });
      work();
      // Whatever came after the cut, the process stops there at the latest.
      if (cut) raise(SIGKILL);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
  };
  const auto commit = [&] {
    KitFile file;
    if (OpenKit(kit.string(), KitAccess::Export, file)) CommitKitWrites(file, packed.writes, packed.expected);
  };
  const auto look = [&] {
    KitFile file;
    OpenKit(kit.string(), KitAccess::Look, file);
  };
  for (const std::size_t k : OffsetClasses(packed.written.size())) {
    WriteBytes(kit, packed.stored);
    killedAfter(k, commit);
    // All of them written, the commit is done.
    ExpectPutBack("the write killed after " + std::to_string(k) + " bytes",
                  k == packed.written.size() ? &packed.written : nullptr);
  }
  for (const std::size_t k : OffsetClasses(packed.stored.size())) {
    WriteBytes(kit, packed.written);
    WriteBytes(journal, journalBytes);
    killedAfter(k, look);
    ExpectPutBack("the putting back killed after " + std::to_string(k) + " bytes");
  }
}

// The disk full beyond 8 KiB of the kit, and the kit's sync failing: the commit takes back
// what it can and says what the kit holds; with the disk still full the next opening says
// that putting back failed and keeps the journal; with room, it puts the kit back.
TEST_P(PackedKitJournal, AFullDiskAndAFailingSync) {
  constexpr std::int64_t Room = 8192;
  Outcome result;
  {
    SetFileSpaceHandler([&](const std::string& name, std::int64_t offset, std::int64_t count) -> std::int64_t {
      if (name != kit.string() || offset + count <= std::max<std::int64_t>(Room, std::int64_t(fs::file_size(kit))))
        return -1;
      return std::max<std::int64_t>(0, Room - offset);
    });
    bool synced = false;
    FileFaults faults([&](int, const FileOperationSeen& op) {
      if (op.kind != FileOperation::Sync || op.fileName != kit.string() || synced) return 0;
      synced = true;
      return ENOSPC;
    });
    KitFile file;
    ASSERT_TRUE(OpenKit(kit.string(), KitAccess::Export, file));
    result = CommitKitWrites(file, packed.writes, packed.expected);
    file = KitFile{};
    if (result.Kind == OutcomeKind::Damaged) {
      // Putting back that needs no room is done; else it fails, and the journal is kept.
      KitFile again;
      const Outcome opened = OpenKit(kit.string(), KitAccess::Look, again);
      if (opened) {
        EXPECT_EQ(again.Stored, packed.stored);
      } else {
        EXPECT_EQ(opened.Kind, OutcomeKind::Failed);
        EXPECT_NE(OutcomeText(opened).find("putting it back failed (No space left on device)"), std::string::npos)
            << OutcomeText(opened);
        EXPECT_TRUE(fs::exists(journal)) << "kept while the disk is full";
      }
    }
    SetFileSpaceHandler({});
  }
  EXPECT_FALSE(result);
  EXPECT_EQ(OutcomeText(result).find("another program"), std::string::npos) << OutcomeText(result);
  if (result.Kind == OutcomeKind::Damaged) {
    EXPECT_NE(OutcomeText(result).find("its original bytes are kept in " + journal.string()), std::string::npos)
        << OutcomeText(result);
  } else {
    EXPECT_TRUE(OutcomeText(result).ends_with("The kit file was left as it was.")) << OutcomeText(result);
  }
  ExpectPutBack("after the full disk");
}

INSTANTIATE_TEST_SUITE_P(ShorterAndLonger, PackedKitJournal, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Longer" : "Shorter"; });

}  // namespace
