#include "kit/KitFile.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "kit/Fsh.h"
#include "kit/KitCommit.h"
#include "kit/KitJournal.h"

namespace {

// Opens the file for what access needs. For an export, the first of its checks that the
// name fails: it must name an existing regular file that opens for reading and writing;
// to look, the system's reason.
Outcome OpenChecked(const std::string& name, KitAccess access, std::unique_ptr<TFileStream>& file) {
  file = std::make_unique<TFileStream>(
      name, access == KitAccess::Export ? TFileMode::fmOpenReadWrite : TFileMode::fmOpenRead);
  if (file->Ok()) return Done();
  if (access == KitAccess::Look) return SystemFailed(file->ErrorText());
  std::error_code error;
  const auto status = std::filesystem::status(FileSystemPath(name), error);
  if (file->Missing() || !std::filesystem::exists(status)) return Refused(Problem::KitMissing);
  if (!std::filesystem::is_regular_file(status)) return Refused(Problem::KitNotAFile);
  return Refused(Problem::KitNotReadWrite);
}

Outcome Lock(TFileStream& file, TFileLock kind, const KitLockWait& wait) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(wait.Milliseconds);
  bool told = false;
  for (;;) {
    switch (file.TryLock(kind)) {
      case TLockResult::Locked: return Done();
      case TLockResult::Failed: return SystemFailed(file.ErrorText());
      case TLockResult::Busy: break;
    }
    const std::string holder = file.LockHolder();
    if (Clock::now() >= until)
      return holder.empty() ? Refused(Problem::KitInUse) : Refused(Problem::KitInUseBy, {holder});
    if (!told && wait.Waiting) wait.Waiting(holder);
    told = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(KitLockPollMilliseconds));
  }
}

// Why the journal at journalName is left alone: it is not the kit's, or the kit is not as
// its write left it.
Outcome NotOurs(const std::string& journalName, Outcome found) {
  return About(Because(Refused(Problem::JournalNotOurs), std::move(found)), journalName);
}

Outcome ChangedSince(const KitJournal& journal, const std::string& journalName, Outcome found) {
  return About(Because(Refused(Problem::KitChangedSinceStop,
                               {KitWriterText(journal.Writer), KitWriterNoun(journal.Writer)}),
                       std::move(found)),
               journalName);
}

// The whole file, refusing one longer than a kit.
Outcome ReadKit(TFileStream& file, std::vector<std::uint8_t>& bytes) {
  const std::int64_t size = file.Size();
  if (size > KitFileMaxSize) return Refused(Problem::KitLongerThanAnyKit, {std::to_string(size)});
  bytes.resize(std::size_t(size));
  file.Seek(0, TSeekOrigin::soBeginning);
  bytes.resize(std::size_t(file.Read(bytes.data(), size)));
  return file.Ok() ? Done() : SystemFailed(file.ErrorText());
}

// What putting the kit back with the journal at journalName would do: the kit as it is
// now (current) and as the write found it (before). Refused, in the words of a notice, when
// the journal is not to be put back.
Outcome JudgeJournal(KitFile& kit, const std::string& journalName, KitJournal& journal,
                     std::vector<std::uint8_t>& current, std::vector<std::uint8_t>& before) {
  if (Outcome read = ReadKitJournal(journalName, *kit.File, journal); !read)
    return read.Kind == OutcomeKind::Refused ? NotOurs(journalName, read)
                                             : About(Because(Failed(Problem::JournalTrouble), read), journalName);
  if (Outcome read = ReadKit(*kit.File, current); !read)
    return read.Kind == OutcomeKind::Refused ? ChangedSince(journal, journalName, read) : read;
  if (Outcome fits = StateBefore(journal, current, before); !fits) return ChangedSince(journal, journalName, fits);
  if (Outcome addsUp = JournalAddsUp(journal, before); !addsUp) return NotOurs(journalName, addsUp);
  return Done();
}

// With the kit open for writing and locked alone: puts it back with the journal a stopped
// write left, and removes the journal. Refused, leaving both as they are, as JudgeJournal
// refuses.
Outcome RollBack(KitFile& kit, const std::string& journalName) {
  KitJournal journal;
  std::vector<std::uint8_t> current, before, found;
  if (Outcome judged = JudgeJournal(kit, journalName, journal, current, before); !judged) return judged;
  Outcome back = WriteKitState(*kit.File, current, before);
  if (back) back = ReadKit(*kit.File, found);
  if (back && found != before) back = ReadBackDifference(found, std::int64_t(found.size()), before);
  if (!back) return Because(Failed(Problem::PutBackFailed, {KitWriterText(journal.Writer)}), back);
  const std::int64_t changed = ChangedBytes(current, before);
  const Outcome notice =
      changed == 0 ? Refused(Problem::PutBackUntouched, {KitWriterText(journal.Writer)})
                   : Refused(Problem::PutBack,
                             {KitWriterText(journal.Writer), std::to_string(changed), KitWriterNoun(journal.Writer)});
  kit.Notice = OutcomeText(About(notice, kit.Name));
  if (Outcome removed = RemoveFile(journalName); !removed)
    return About(Because(Failed(Problem::JournalNotRemoved), removed), journalName);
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
        kit.Notice = OutcomeText(About(Because(fits.Kind, Problem::JournalLeftAlone, fits), kit.Name));
        break;
      }
      // Putting it back takes the file alone and for writing.
      std::unique_ptr<TFileStream> writable = std::make_unique<TFileStream>(name, TFileMode::fmOpenReadWrite);
      if (!writable->Ok())
        return Because(Refused(Problem::PutBackNeedsWriting, {KitWriterText(judged.Writer)}),
                       SystemFailed(writable->ErrorText()));
      kit.File = std::move(writable);
      if (Outcome locked = Lock(*kit.File, TFileLock::Exclusive, wait); !locked) return locked;
      journal = FindKitJournal(name, kit.File->Identity());
    }
    if (Exists(journal))
      if (Outcome back = RollBack(kit, journal); !back) {
        if (back.Kind != OutcomeKind::Refused || access == KitAccess::Export) return back;
        kit.Notice = OutcomeText(About(Because(back.Kind, Problem::JournalLeftAlone, back), kit.Name));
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
    return access == KitAccess::Export ? KitReadProblem(SystemFailed(kit.File->ErrorText()))
                                       : SystemFailed(kit.File->ErrorText());
  if (Outcome unpacked = KitOfStoredBytes(kit.Stored, kit.Bytes, kit.Packed); !unpacked) return unpacked;
  if (access == KitAccess::Export)
    if (Outcome content = CheckKitBytes(kit.Bytes); !content) return content;
  return Done();
}

Outcome KitRefusal(const std::string& kitFileName, Outcome problem) {
  const OutcomeKind kind = problem.Kind;
  return About(Because(As(kind, Refused(Problem::KitRefused)), std::move(problem)), kitFileName);
}

Outcome CheckKitFile(const std::string& name) {
  std::unique_ptr<TFileStream> file;
  if (Outcome opened = OpenChecked(name, KitAccess::Export, file); !opened) return opened;
  const std::int64_t size = file->Size();
  if (size > KitFileMaxSize) return CheckKitContent(size, {});
  std::vector<std::uint8_t> stored(static_cast<std::size_t>(size)), bytes;
  stored.resize(std::size_t(file->Read(stored.data(), size)));
  if (!file->Ok()) return KitReadProblem(SystemFailed(file->ErrorText()));
  std::optional<QfsForm> packed;
  if (Outcome unpacked = KitOfStoredBytes(stored, bytes, packed); !unpacked) return unpacked;
  return CheckKitBytes(bytes);
}
