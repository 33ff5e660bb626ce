#include "kit/KitFile.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "kit/Fsh.h"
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

// With the kit open for writing and locked alone: puts it back with the journal a stopped
// export left, and removes the journal.
Outcome RollBack(KitFile& kit, const std::string& journalName) {
  std::vector<std::uint8_t> bytes;
  if (Outcome read = ReadWholeFile(journalName, bytes, 2 * KitFileMaxSize + KitFileMaxSize / 8); !read)
    return Failed("its journal " + journalName + " cannot be read (" + read.Reason + ")");
  KitJournal journal;
  // A journal is whole on the disk before the kit's first byte is written: one that is not
  // was cut short while it was made, and the kit was not touched.
  TakenBack taken;
  if (DecodeKitJournal(bytes, journal))
    if (Outcome back = TakeBackKitWrites(*kit.File, journal, taken); !back)
      return Failed("an export into it was stopped before it had finished, and putting it back failed (" +
                    back.Reason + ")");
  kit.Notice = taken.Bytes == 0
                   ? kit.Name + ": an export into it was stopped before it had begun to write; the kit is as it was."
                   : kit.Name + ": an export into it was stopped before it had finished; Velmora put back the " +
                         std::to_string(taken.Bytes) + " bytes it had changed, so the kit is as it was before that export.";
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
  kit = KitFile{name, nullptr, {}, {}, {}, {}};
  const TFileLock kind = access == KitAccess::Export ? TFileLock::Exclusive : TFileLock::Shared;
  const std::string journal = KitJournalName(name);
  for (;;) {
    if (Outcome opened = OpenChecked(name, access, kit.File); !opened) return opened;
    if (Outcome locked = Lock(*kit.File, kind, wait); !locked) return locked;
    if (!Exists(journal)) break;
    if (access == KitAccess::Look) {
      // Putting it back takes the file alone and for writing.
      std::unique_ptr<TFileStream> writable = std::make_unique<TFileStream>(name, TFileMode::fmOpenReadWrite);
      if (!writable->Ok())
        return Refused("an export into it was stopped before it had finished, and it cannot be put back without "
                       "writing to it (" + writable->ErrorText() + ")");
      kit.File = std::move(writable);
      if (Outcome locked = Lock(*kit.File, TFileLock::Exclusive, wait); !locked) return locked;
    }
    if (Exists(journal))
      if (Outcome back = RollBack(kit, journal); !back) return back;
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
