// Opening a kit: one open for the whole command, a lock that lets many readers or one
// writer in, a bounded wait for the other, and a journal left by a stopped export put back
// first, whoever opens the kit next.

#include "kit/KitFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "kit/KitCommit.h"
#include "kit/KitJournal.h"
#include "kit/Qfs.h"
#include "tests/support/TestSupport.h"

using namespace testsupport;

namespace {

using Bytes = std::vector<std::uint8_t>;

// In milliseconds: the lock tests pass it as the bound on the wait, and the first compares the
// measured time with it.
constexpr int ShortWait = 100;

// Gives each test its own copy of the sample kit, so a test may overwrite, lock or link it freely;
// original keeps the bytes from before anything was done and is what a put-back kit is compared
// with.
class KitFileTest : public testing::Test {
protected:
  // The inner assignment runs first, so ReadBytes reads the copy that kit now names.
  void SetUp() override { original = ReadBytes(kit = dir.Copy("kit/sample-kit.fsh", "kit.fsh")); }

  TempDir dir;
  std::filesystem::path kit;
  Bytes original;
};

// Both openings are made in this one process, through two KitFile objects. They can shut each
// other out only if the lock belongs to the opening and not to the process, since a classic fcntl
// lock would let its own process in a second time.
TEST_F(KitFileTest, OneWriterOrManyReaders) {
  struct Case {
    const char* what;
    KitAccess held, asked;
    bool waits;
  } cases[] = {
      {"a reader beside a reader", KitAccess::Look, KitAccess::Look, false},
      {"a reader beside a writer", KitAccess::Export, KitAccess::Look, true},
      {"a writer beside a reader", KitAccess::Look, KitAccess::Export, true},
      {"a writer beside a writer", KitAccess::Export, KitAccess::Export, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KitFile first;
    ASSERT_TRUE(OpenKit(kit.string(), c.held, first));
    KitFile second;
    std::vector<std::string> told;
    const auto start = std::chrono::steady_clock::now();
    // The last argument holds the bound on the wait and a callback that is given the holder's
    // name. The callback records each call, so the test can tell one notice from none or several.
    const Outcome opened = OpenKit(kit.string(), c.asked, second,
                                   {ShortWait, [&](const std::string& holder) { told.push_back(holder); }});
    const auto waited = std::chrono::steady_clock::now() - start;
    if (!c.waits) {
      EXPECT_TRUE(opened) << OutcomeText(opened);
      EXPECT_TRUE(told.empty());
      continue;
    }
    EXPECT_EQ(opened.Kind, OutcomeKind::Refused);
    // The holder is this process itself, as first is still open, so the expected name carries its
    // own process number.
    const std::string holder = "this program, process " + std::to_string(getpid());
    EXPECT_EQ(OutcomeText(opened), "another program (" + holder + ") is using the file; try again when it has finished");
    EXPECT_EQ(told, std::vector<std::string>{holder}) << "told once that it waits, and for whom";
    // Only a lower bound is checked: a busy machine may stretch the wait, but giving up sooner
    // would mean the bound was not kept.
    EXPECT_GE(waited, std::chrono::milliseconds(ShortWait));
    // Once the first lets go, the second gets in.
    first = KitFile{};
    // The same second object is used again after its refusal, and an empty callback is accepted.
    EXPECT_TRUE(OpenKit(kit.string(), c.asked, second, {ShortWait, {}}));
  }
}

// Another program that locks the kit with lockf (an fcntl lock) keeps readers and writers
// out as one with flock does, and is named while they wait.
TEST_F(KitFileTest, ALockfLockOfAnotherProgramIsWaitedFor) {
  // The child reports through this pipe once it has the lock; without it the parent could open the
  // kit first and find nothing to wait for.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // A separate process is needed because lockf locks belong to a process and do not conflict
  // within it.
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // Opened for writing too, as lockf needs a writable descriptor for its exclusive lock.
    const int fd = open(kit.c_str(), O_RDWR);
    // From offset 0, a length of 0 locks to the end of the file however far it grows. A failure
    // sends 'n', so the parent's assertion fails at once and its read is not left blocked.
    char go = fd >= 0 && lockf(fd, F_LOCK, 0) == 0 ? 'y' : 'n';
    if (write(ready[1], &go, 1) != 1) _exit(1);
    // The lock lasts as long as this process does, so the child sleeps until the parent kills it.
    // Its exits use _exit, which skips the destructors and exit handlers copied from the parent,
    // such as the one for the shared temporary folder.
    pause();
    _exit(0);
  }
  char go = 0;
  ASSERT_EQ(read(ready[0], &go, 1), 1);
  ASSERT_EQ(go, 'y');
  const std::string name = "process " + std::to_string(holder);
  // A lockf lock is exclusive, so a reader is kept out just as a writer is.
  for (const KitAccess access : {KitAccess::Look, KitAccess::Export}) {
    KitFile file;
    std::vector<std::string> told;
    const Outcome opened =
        OpenKit(kit.string(), access, file, {ShortWait, [&](const std::string& who) { told.push_back(who); }});
    EXPECT_EQ(opened.Kind, OutcomeKind::Refused);
    ASSERT_EQ(told.size(), 1u);
    // Only the end of the name is fixed here; what comes before the process number is left open.
    EXPECT_TRUE(told[0].ends_with(name)) << told[0];
    EXPECT_EQ(OutcomeText(opened), "another program (" + told[0] + ") is using the file; try again when it has finished");
  }
  kill(holder, SIGKILL);
  // Waiting for the child makes sure it is gone, and its lock with it, before the kit is opened
  // again below.
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  KitFile file;
  EXPECT_TRUE(OpenKit(kit.string(), KitAccess::Export, file, {ShortWait, {}})) << "once it lets go";
}

TEST_F(KitFileTest, RefusesWhatCannotBeAKitWithoutBlocking) {
  std::filesystem::create_directory(dir / "folder.fsh");
  // A plain blocking open of a FIFO for reading waits until some writer appears, so a careless
  // opening would hang here instead of returning an outcome.
  ASSERT_EQ(mkfifo((dir / "fifo.fsh").c_str(), 0600), 0);
  Bytes shortKit = original;
  shortKit.resize(100);
  WriteBytes(dir / "short.fsh", shortKit);
  // The same path can give different outcomes by access: an export is refused in the kit's own
  // words, while a look at a missing file fails with the system's. The 100-byte file is too short
  // to export into, yet opens to look at.
  struct Case {
    std::string name;
    KitAccess access;
    OutcomeKind kind;
    std::string reason;
  } cases[] = {
      {"none.fsh", KitAccess::Export, OutcomeKind::Refused, "the file does not exist"},
      {"folder.fsh", KitAccess::Export, OutcomeKind::Refused, "it is not a file"},
      {"fifo.fsh", KitAccess::Export, OutcomeKind::Refused, "it is not a file"},
      {"fifo.fsh", KitAccess::Look, OutcomeKind::Failed, "it is not a regular file"},
      {"none.fsh", KitAccess::Look, OutcomeKind::Failed, "No such file or directory"},
      {"short.fsh", KitAccess::Export, OutcomeKind::Refused,
       "the file is 100 bytes long, shorter than a kit file (24216 bytes)"},
      {"short.fsh", KitAccess::Look, OutcomeKind::Done, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.access == KitAccess::Look ? ", to look" : ", to export"));
    KitFile file;
    const Outcome opened = OpenKit((dir / c.name).string(), c.access, file);
    EXPECT_EQ(opened.Kind, c.kind);
    EXPECT_EQ(OutcomeText(opened), c.reason);
  }
}

// A journal left beside the kit is put back by whoever opens it next, a reader too.
TEST_F(KitFileTest, AStoppedExportIsPutBackFirst) {
  Bytes written = original;
  // Two separate ranges, the palette and bytes 104 to 10103, so that a kit can be found with one
  // of them written and the other not.
  const std::vector<KitRange> writes = {{KitPaletteOffset, Bytes(KitPaletteBytes, 0xAB)}, {104, Bytes(10000, 0xCD)}};
  for (const KitRange& range : writes) ApplyKitRange(written, range);
  // The journal records which file it was made for, so it is built with the identity of this very
  // kit; a journal of another file would be left alone.
  const Bytes journal = EncodeKitJournal(MakeKitJournal(original, written, writes, IdentityOf(kit)));
  const auto journalFile = dir / "kit.fsh.velmora-journal";
  struct Case {
    const char* what;
    KitAccess access;
    Bytes kitBefore, journalBytes;
  } cases[] = {
      {"written whole, to export", KitAccess::Export, written, journal},
      {"written whole, to look", KitAccess::Look, written, journal},
      {"the palette only", KitAccess::Look,
       [&] {
         // Only the first of the journal's two ranges is applied, the state of a kit whose export
         // stopped between them.
         Bytes b = original;
         ApplyKitRange(b, writes[0]);
         return b;
       }(),
       journal},
      {"nothing yet", KitAccess::Export, original, journal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The opening in the case before has put the kit back and removed the journal, so both are
    // laid down anew.
    WriteBytes(kit, c.kitBefore);
    WriteBytes(journalFile, c.journalBytes);
    KitFile file;
    const Outcome opened = OpenKit(kit.string(), c.access, file);
    ASSERT_TRUE(opened) << OutcomeText(opened);
    // Counted from the kit as it was found, not from the whole export: with only the palette in,
    // the 10000 bytes of the other range do not count. Zero, when nothing had been written,
    // selects the other wording of the notice.
    const std::int64_t changed = ChangedBytes(c.kitBefore, original);
    EXPECT_EQ(file.Notice, kit.string() + (changed == 0 ? ": an export into it was stopped before it had begun to "
                                                          "write; the kit is as it was."
                                                        : ": an export into it was stopped before it had finished; "
                                                          "Velmora put back the " + std::to_string(changed) +
                                                              " bytes it had changed, so the kit is as it was "
                                                              "before that export."));
    // The bytes handed to the caller and those on disk are checked apart, since putting back must
    // reach both.
    EXPECT_EQ(file.Bytes, original);
    EXPECT_EQ(ReadBytes(kit), original);
    EXPECT_FALSE(std::filesystem::exists(journalFile));
  }
}

// An export killed once its writes are in the kit, before they are final, opened through
// one name of the kit; whoever opens it next through another name puts it back all the
// same, and no journal stays beside either name.
TEST_F(KitFileTest, AStoppedExportIsPutBackWhicheverNameOpensTheKitNext) {
  const auto link = dir / "link.fsh", linkToLink = dir / "link-to-link.fsh", elsewhere = dir / "other";
  // This target is relative and is resolved from the link's own folder; the other links hold full
  // paths. Together they cover a direct link, a chain of two and a link from another folder.
  std::filesystem::create_symlink("kit.fsh", link);
  std::filesystem::create_symlink(link, linkToLink);
  std::filesystem::create_directory(elsewhere);
  std::filesystem::create_symlink(kit, elsewhere / "kit.fsh");
  struct Case {
    const char* what;
    std::filesystem::path exportedAs, openedAs;
  } cases[] = {
      {"through a link, then by its name", link, kit},
      {"by its name, then through a link", kit, link},
      {"through a link to a link, then through the link", linkToLink, link},
      {"through a link in another folder, then by its name", elsewhere / "kit.fsh", kit},
  };
  const std::vector<KitRange> writes = {{KitPaletteOffset, Bytes(KitPaletteBytes, 0xAB)}};
  Bytes written = original;
  ApplyKitRange(written, writes[0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(kit, original);
    // The export runs in a child so that a real SIGKILL can end it: no destructor or clean-up
    // runs, the journal stays, and the system drops the lock.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KitFile file;
      // Exit code 2 marks a kit that could not be opened; as a normal exit it fails the
      // WIFSIGNALED check below, which prints the status.
      if (!OpenKit(c.exportedAs.string(), KitAccess::Export, file)) _exit(2);
      FileFaults faults([&](int, const FileOperationSeen& op) {
        // The kill comes at the sync of the kit itself, after its bytes are written. The name is
        // compared as the export was given it, link or not, and syncs of other files pass.
        if (op.kind == FileOperation::Sync && op.fileName == c.exportedAs.string()) raise(SIGKILL);
        return 0;
      });
      CommitKitWrites(file, writes, written);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    // Proves that the kill came late enough; had it struck before the writes, the putting back
    // below would have nothing to undo.
    ASSERT_EQ(ReadBytes(kit), written) << "killed with its writes in the kit";

    KitFile file;
    ASSERT_TRUE(OpenKit(c.openedAs.string(), KitAccess::Look, file));
    EXPECT_EQ(file.Bytes, original);
    EXPECT_EQ(file.Notice, c.openedAs.string() + ": an export into it was stopped before it had finished; Velmora "
                                                 "put back the " + std::to_string(ChangedBytes(original, written)) +
                               " bytes it had changed, so the kit is as it was before that export.");
    // Both folders are searched because a journal could lie beside the link used or beside the
    // real file.
    for (const auto& folder : {dir.Path(), elsewhere})
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_FALSE(entry.path().string().ends_with(KitJournalSuffix)) << entry.path();
  }
}

// A reader that puts back a stopped export holds the kit alone to do it, then only to look.
// The system changes a lock's kind by letting it go and taking it anew, and a writer may get
// in between: the reader waits for it (says so), and puts back its journal too if it left
// one, rather than failing or reading the kit half written.
TEST_F(KitFileTest, AWriterThatGetsInAfterThePuttingBackIsWaitedFor) {
  const auto journalFile = dir / "kit.fsh.velmora-journal";
  const std::vector<KitRange> writes = {{KitPaletteOffset, Bytes(KitPaletteBytes, 0xAB)}};
  Bytes written = original;
  ApplyKitRange(written, writes[0]);
  const Bytes journal = EncodeKitJournal(MakeKitJournal(original, written, writes, IdentityOf(kit)));
  for (const bool leavesAJournal : {false, true}) {
    SCOPED_TRACE(leavesAJournal ? "the writer is stopped half way too" : "the writer finishes");
    WriteBytes(kit, written);
    WriteBytes(journalFile, journal);
    // Counts the locks asked for on the kit alone. The handler acts at the third and returns at
    // once for later ones, so the writer gets in once in each round.
    int locks = 0;
    std::unique_ptr<TFileStream> writer;
    FileFaults faults([&](int, const FileOperationSeen& op) {
      // The lock after the one the putting back was done under, as the system changes it.
      if (op.kind != FileOperation::Lock || op.fileName != kit.string() || ++locks != 3) return 0;
      // The handler is given no KitFile, so it finds the reader's descriptor by asking the system
      // which of this process's open descriptors point to the kit. One that cannot be read gives
      // an empty path and is passed over.
      for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(fd.path(), error) != kit) continue;
        const int descriptor = std::stoi(fd.path().filename());
        // The flock lock and the open-file-description lock are independent of each other, so both
        // must go to imitate the moment when the reader holds nothing.
        flock(descriptor, LOCK_UN);
        // Zeroed, the range starts at 0 with length 0, which means the whole file; the process
        // field must also be 0 for the F_OFD commands.
        struct flock whole {};
        whole.l_type = F_UNLCK;
        fcntl(descriptor, F_OFD_SETLK, &whole);
      }
      // Opened after the loop, which would otherwise find this descriptor as well and take away
      // the lock meant to stand in the reader's way.
      writer = std::make_unique<TFileStream>(kit.string(), TFileMode::fmOpenReadWrite);
      EXPECT_EQ(writer->TryLock(TFileLock::Exclusive), TLockResult::Locked);
      // In the second round the writer leaves the kit changed and a fresh journal, so the reader
      // has to put it back a second time within the same opening.
      if (leavesAJournal) {
        WriteBytes(kit, written);
        WriteBytes(journalFile, journal);
      }
      return 0;
    });
    KitFile file;
    std::vector<std::string> told;
    // The longer bound, 1000 ms, leaves room for the second putting back.
    const Outcome opened = OpenKit(kit.string(), KitAccess::Look, file, {ShortWait * 10, [&](const std::string& holder) {
                                     told.push_back(holder);
                                     // Closing the writer from within the notice frees the kit
                                     // while the reader waits, so the opening can succeed only if
                                     // it tries the lock again after telling.
                                     writer.reset();
                                   }});
    ASSERT_TRUE(opened) << OutcomeText(opened);
    EXPECT_EQ(told, std::vector<std::string>{"this program, process " + std::to_string(getpid())});
    EXPECT_EQ(file.Bytes, original);
    EXPECT_EQ(ReadBytes(kit), original);
    EXPECT_FALSE(std::filesystem::exists(journalFile));
  }
}

}  // namespace

namespace {

// A kit stored QFS-compressed is read unpacked, checked as a kit, and written back packed
// in the form it was found in, all or nothing for the file as stored.
TEST_F(KitFileTest, ACompressedKitIsWrittenBackCompressedAsItWasFound) {
  Bytes written = original;
  const std::vector<KitRange> writes = {{104, Bytes(10000, 0xC3)}, {KitPaletteOffset, Bytes(KitPaletteBytes, 0x5A)}};
  for (const KitRange& range : writes) ApplyKitRange(written, range);
  // One pass for each of three header forms: plain, with the packed size stored, and with wide
  // sizes.
  for (const std::uint8_t flags : {std::uint8_t(QfsBaseFlags), std::uint8_t(QfsBaseFlags | QfsPackedSizeFlag),
                                   std::uint8_t(QfsBaseFlags | QfsWideSizesFlag)}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    Bytes stored;
    ASSERT_TRUE(QfsPack(original, {flags}, stored));
    WriteBytes(kit, stored);
    KitFile file;
    ASSERT_TRUE(OpenKit(kit.string(), KitAccess::Export, file));
    ASSERT_TRUE(file.Packed);
    EXPECT_EQ(file.Bytes, original);
    // Stored holds the file as it is on disk and Bytes the unpacked kit. The writes passed to the
    // commit use offsets in the unpacked one.
    EXPECT_EQ(file.Stored, stored);
    ASSERT_TRUE(CommitKitWrites(file, writes, written));

    const Bytes now = ReadBytes(kit);
    // The first byte of the stream holds the flags, so it shows which form was written.
    EXPECT_EQ(now[0], flags) << "packed again in the form it was found in";
    Bytes unpacked;
    QfsForm form;
    ASSERT_TRUE(QfsUnpack(now, KitFileMaxSize, unpacked, form));
    // The contents are compared unpacked, since how the stream is packed is not what matters here.
    EXPECT_EQ(unpacked, written);
    EXPECT_FALSE(std::filesystem::exists(dir / "kit.fsh.velmora-journal"));
  }
}

TEST_F(KitFileTest, ACompressedKitThatIsDamagedOrTooShortIsRefused) {
  Bytes stored;
  ASSERT_TRUE(QfsPack(original, {}, stored));
  Bytes cut = stored;
  cut.resize(cut.size() / 2);
  Bytes shortKit;
  // This stream is sound and unpacks in full; it is refused only for the 100 bytes it yields, so
  // the length check must look at the unpacked size.
  ASSERT_TRUE(QfsPack(Bytes(original.begin(), original.begin() + 100), {}, shortKit));
  struct Case {
    const char* what;
    Bytes bytes;
    std::string reason;
  } cases[] = {
      {"cut short", cut, "its compressed data is damaged (it ends in the middle of a command)"},
      {"a kit too short once unpacked", shortKit, "the file is 100 bytes long, shorter than a kit file (24216 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(kit, c.bytes);
    KitFile file;
    const Outcome opened = OpenKit(kit.string(), KitAccess::Export, file);
    EXPECT_EQ(opened.Kind, OutcomeKind::Refused);
    EXPECT_EQ(OutcomeText(opened), c.reason);
    // CheckKitFile must give the same reason as an opening for export does.
    EXPECT_EQ(OutcomeText(CheckKitFile(kit.string())), c.reason);
  }
}

}  // namespace
