#include "kit/KitFile.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "kit/Fsh.h"
#include "kit/KitCommit.h"
#include "kit/KitJournal.h"

namespace {

constexpr const char* NoSuchFileText = "the file does not exist";
constexpr const char* NotAFileText = "it is not a file";
constexpr const char* NotReadWriteText = "the file cannot be opened for reading and writing";

// Opens the file for what access needs. For an export, the first of its checks that the
// name fails: it must name an existing regular file that opens for reading and writing;
// to look, the system's reason.
Outcome OpenChecked(const std::string& name, KitAccess access, std::unique_ptr<TFileStream>& file) {
  file = std::make_unique<TFileStream>(
      name, access == KitAccess::Export ? TFileMode::fmOpenReadWrite : TFileMode::fmOpenRead);
  if (file->Ok()) return Done();
  if (access == KitAccess::Look) return Failed(file->ErrorText());
  std::error_code error;
  const auto status = std::filesystem::status(FileSystemPath(name), error);
  if (file->Missing() || !std::filesystem::exists(status)) return Refused(NoSuchFileText);
  if (!std::filesystem::is_regular_file(status)) return Refused(NotAFileText);
  return Refused(NotReadWriteText);
}

Outcome Lock(TFileStream& file, TFileLock kind, const KitLockWait& wait) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(wait.Milliseconds);
  bool told = false;
  for (;;) {
    switch (file.TryLock(kind)) {
      case TLockResult::Locked: return Done();
      case TLockResult::Failed: return Failed(file.ErrorText());
      case TLockResult::Busy: break;
    }
    const std::string holder = file.LockHolder();
    if (Clock::now() >= until)
      return Refused((holder.empty() ? std::string("another program") : "another program (" + holder + ")") +
                     " is using the file; try again when it has finished");
    if (!told && wait.Waiting) wait.Waiting(holder);
    told = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(KitLockPollMilliseconds));
  }
}

// Why the journal at journalName is left alone: it is not the kit's, or the kit is not as
// its write left it.
std::string NotOursText(const std::string& journalName, const std::string& found) {
  return journalName + " is not a journal Velmora left for this kit (" + found +
         "); Velmora left it and the kit as they are: remove it if nothing of yours needs it";
}

std::string ChangedSinceText(const KitJournal& journal, const std::string& journalName, const std::string& found) {
  return KitWriterText(journal.Writer) + " into it was stopped, but the kit is no longer as that " +
         KitWriterNoun(journal.Writer) + " left it (" + found +
         "): another program changed it since. Velmora left the kit and its journal " + journalName +
         " as they are: check the kit, and remove the journal once you have kept what you need of it";
}

// The whole file, refusing one longer than a kit.
Outcome ReadKit(TFileStream& file, std::vector<std::uint8_t>& bytes) {
  const std::int64_t size = file.Size();
  if (size > KitFileMaxSize) return Refused("it is " + std::to_string(size) + " bytes long, longer than any kit");
  bytes.resize(std::size_t(size));
  file.Seek(0, TSeekOrigin::soBeginning);
  bytes.resize(std::size_t(file.Read(bytes.data(), size)));
  return file.Ok() ? Done() : Failed(file.ErrorText());
}

// What putting the kit back with the journal at journalName would do: the kit as it is
// now (current) and as the write found it (before). Refused, in the words of a notice, when
// the journal is not to be put back.
Outcome JudgeJournal(KitFile& kit, const std::string& journalName, KitJournal& journal,
                     std::vector<std::uint8_t>& current, std::vector<std::uint8_t>& before) {
  if (Outcome read = ReadKitJournal(journalName, *kit.File, journal); !read)
    return read.Kind == OutcomeKind::Refused ? Refused(NotOursText(journalName, read.Reason))
                                             : Failed("its journal " + journalName + " " + read.Reason);
  if (Outcome read = ReadKit(*kit.File, current); !read)
    return read.Kind == OutcomeKind::Refused ? Refused(ChangedSinceText(journal, journalName, read.Reason)) : read;
  if (Outcome fits = StateBefore(journal, current, before); !fits)
    return Refused(ChangedSinceText(journal, journalName, fits.Reason));
  if (Outcome addsUp = JournalAddsUp(journal, before); !addsUp) return Refused(NotOursText(journalName, addsUp.Reason));
  return Done();
}

// With the kit open for writing and locked alone: puts it back with the journal a stopped
// write left, and removes the journal. Refused, leaving both as they are, as JudgeJournal
// refuses.
Outcome RollBack(KitFile& kit, const std::string& journalName) {
  KitJournal journal;
  std::vector<std::uint8_t> current, before, found;
  if (Outcome judged = JudgeJournal(kit, journalName, journal, current, before); !judged) return judged;
  const std::string stopped = KitWriterText(journal.Writer) + " into it was stopped before it had ";
  Outcome back = WriteKitState(*kit.File, current, before);
  if (back) back = ReadKit(*kit.File, found);
  if (back && found != before) back = Failed(ReadBackDifference(found, std::int64_t(found.size()), before));
  if (!back) return Failed(stopped + "finished, and putting it back failed (" + back.Reason + ")");
  const std::int64_t changed = ChangedBytes(current, before);
  kit.Notice = changed == 0 ? kit.Name + ": " + stopped + "begun to write; the kit is as it was."
                            : kit.Name + ": " + stopped + "finished; Velmora put back the " +
                                  std::to_string(changed) + " bytes it had changed, so the kit is as it was before that " +
                                  KitWriterNoun(journal.Writer) + ".";
  if (Outcome removed = RemoveFile(journalName); !removed)
    return Failed("its journal " + journalName + " cannot be removed (" + removed.Reason + ")");
  SyncFolderOf(journalName);
  return Done();
}

bool Exists(const std::string& name) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(FileSystemPath(name), error));
}

}  // namespace

Outcome KitOfStoredBytes(const std::vector<std::uint8_t>& stored, std::vector<std::uint8_t>& kit,
                         std::optional<QfsForm>& packed) {
  packed.reset();
  if (!IsQfs(stored)) {
    kit = stored;
    return Done();
  }
  QfsForm form;
  if (Outcome unpacked = QfsUnpack(stored, KitFileMaxSize, kit, form); !unpacked) return unpacked;
  packed = form;
  return Done();
}

Outcome OpenKit(const std::string& name, KitAccess access, KitFile& kit, const KitLockWait& wait) {
  const KitWriter writer = kit.Writer;
  kit = KitFile{name, nullptr, {}, {}, {}, {}, writer};
  const TFileLock kind = access == KitAccess::Export ? TFileLock::Exclusive : TFileLock::Shared;
  bool leftAlone = false;  // a journal not to be put back is named once, then the kit is read as it is
  for (;;) {
    if (Outcome opened = OpenChecked(name, access, kit.File); !opened) return opened;
    if (Outcome locked = Lock(*kit.File, kind, wait); !locked) return locked;
    if (leftAlone) break;
    // Under the lock nobody is making a journal: a part of one is what a stop left, and the
    // kit was not touched after it.
    RemoveJournalPart(KitJournalName(name) + std::string(KitJournalPartSuffix));
    std::string journal = FindKitJournal(name, kit.File->Identity());
    if (!Exists(journal)) break;
    if (access == KitAccess::Look) {
      // Judged first as it is: a journal that is not to be put back needs no writing.
      KitJournal judged;
      std::vector<std::uint8_t> current, before;
      if (Outcome fits = JudgeJournal(kit, journal, judged, current, before); !fits) {
        if (fits.Kind != OutcomeKind::Refused) return fits;
        kit.Notice = kit.Name + ": " + fits.Reason + ".";
        break;
      }
      // Putting it back takes the file alone and for writing.
      std::unique_ptr<TFileStream> writable = std::make_unique<TFileStream>(name, TFileMode::fmOpenReadWrite);
      if (!writable->Ok())
        return Refused(KitWriterText(judged.Writer) + " into it was stopped before it had finished, and it cannot be "
                       "put back without writing to it (" + writable->ErrorText() + ")");
      kit.File = std::move(writable);
      if (Outcome locked = Lock(*kit.File, TFileLock::Exclusive, wait); !locked) return locked;
      journal = FindKitJournal(name, kit.File->Identity());
    }
    if (Exists(journal))
      if (Outcome back = RollBack(kit, journal); !back) {
        if (back.Kind != OutcomeKind::Refused || access == KitAccess::Export) return back;
        kit.Notice = kit.Name + ": " + back.Reason + ".";
        leftAlone = true;
      }
    if (access == KitAccess::Export) break;
    // Then it is opened to look at afresh, as at first: the system changes a lock's kind by
    // letting it go, and a writer that gets in meanwhile may leave a journal of its own.
  }

  const std::int64_t size = kit.File->Size();
  if (size > KitFileMaxSize) return CheckKitContent(size, {});
  kit.Stored.resize(std::size_t(size));
  kit.File->Seek(0, TSeekOrigin::soBeginning);
  kit.Stored.resize(std::size_t(kit.File->Read(kit.Stored.data(), size)));
  if (!kit.File->Ok())
    return access == KitAccess::Export ? Refused(KitReadProblem(kit.File->ErrorText())) : Failed(kit.File->ErrorText());
  if (Outcome unpacked = KitOfStoredBytes(kit.Stored, kit.Bytes, kit.Packed); !unpacked) return unpacked;
  if (access == KitAccess::Export)
    if (Outcome content = CheckKitBytes(kit.Bytes); !content) return content;
  return Done();
}

Outcome CheckKitFile(const std::string& name) {
  std::unique_ptr<TFileStream> file;
  if (Outcome opened = OpenChecked(name, KitAccess::Export, file); !opened) return opened;
  const std::int64_t size = file->Size();
  if (size > KitFileMaxSize) return CheckKitContent(size, {});
  std::vector<std::uint8_t> stored(static_cast<std::size_t>(size)), bytes;
  stored.resize(std::size_t(file->Read(stored.data(), size)));
  if (!file->Ok()) return Refused(KitReadProblem(file->ErrorText()));
  std::optional<QfsForm> packed;
  if (Outcome unpacked = KitOfStoredBytes(stored, bytes, packed); !unpacked) return unpacked;
  return CheckKitBytes(bytes);
}
