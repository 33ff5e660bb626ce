// TFileStream and the file functions on Windows. Names come in UTF-8 and go to the wide
// calls; a name longer than the plain form allows goes through the \\?\ form.

#include "platform/FileStream.h"

// After FileStream.h: windows.h makes macros of names that Seams.h declares (MB_OK, IDOK).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <system_error>

#include "platform/Seams.h"

namespace {

constexpr std::intptr_t NoHandle = -1;  // INVALID_HANDLE_VALUE
// Readers, writers and removers may open the file beside the stream, as on POSIX: the
// journal is removed by name, and Velmora opens a kit a second time to check it.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The stream keeps the system's error codes as they are; an error number from the fault
// seam is kept negated, so that it keeps the words it has on POSIX.
constexpr int NotRegularFile = INT_MIN;
// A single ReadFile or WriteFile moves at most this much; larger counts take several calls.
constexpr std::int64_t MaxTransfer = std::int64_t(1) << 30;
// Windows' byte-range locks are mandatory: a locked byte cannot be read or written through
// any other handle. The lock is therefore taken on one byte far beyond the data of any file
// (locking past the end is allowed), so that it keeps out only those who ask for it, as
// flock does.
constexpr std::uint64_t LockOffset = std::uint64_t(1) << 62;
constexpr DWORD LockLength = 1;
// The \\?\ form takes an absolute name of up to 32767 characters, without "." or "..".
constexpr const wchar_t* LongNamePrefix = L"\\\\?\\";
constexpr const wchar_t* LongSharePrefix = L"\\\\?\\UNC\\";
constexpr const wchar_t* SharePrefix = L"\\\\";

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = DWORD(offset);
  where.OffsetHigh = DWORD(offset >> 32);
  return where;
}

// UTF-8 to UTF-16; false, with the system's error, for bytes that are not UTF-8.
bool Widen(const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  if (text.size() > std::size_t(INT_MAX)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
  if (length <= 0) return false;
  wide.resize(std::size_t(length));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), wide.data(), length) ==
         length;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty() || wide.size() > std::size_t(INT_MAX)) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(std::size_t(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), length, nullptr, nullptr);
  return text;
}

// The name as the calls take it: as given while its full form fits the plain limit
// (MAX_PATH), else the full form in the long one.
std::wstring LongForm(const std::wstring& name) {
  if (name.empty() || name.rfind(LongNamePrefix, 0) == 0) return name;
  const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return name;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed || length < MAX_PATH) return name;
  full.resize(length);
  if (full.rfind(SharePrefix, 0) == 0) return LongSharePrefix + full.substr(2);
  return LongNamePrefix + full;
}

bool SystemName(const std::string& fileName, std::wstring& name) {
  if (!Widen(fileName, name)) return false;
  name = LongForm(name);
  return true;
}

// The system's message for an error, in UTF-8, without its closing newline and period.
std::string SystemWords(DWORD error) {
  wchar_t words[512];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      words, DWORD(std::size(words)), nullptr);
  std::string text = Narrow(std::wstring(words, length));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text.empty() ? "system error " + std::to_string(error) : text;
}

std::string InjectedWords(int error) { return std::generic_category().message(error); }

bool Exists(DWORD error) { return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND; }

bool IsFolder(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Errors with which a file system says it cannot flush a folder; it keeps no folder data
// of its own to lose (FAT), or journals it (NTFS).
bool FolderCannotFlush(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_PARAMETER ||
         error == ERROR_NOT_SUPPORTED;
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
  if (Failed(FileOperation::Open)) return;
  std::wstring name;
  if (!SystemName(fileName, name)) {
    Fail(int(GetLastError()));
    return;
  }
  const bool reading = mode == TFileMode::fmOpenRead || mode == TFileMode::fmOpenReadNoLink;
  const DWORD access = reading ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = mode == TFileMode::fmCreateNew ? CREATE_NEW : OPEN_EXISTING;
  // The link itself, not what it leads to, so that it can be refused.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (mode == TFileMode::fmOpenReadNoLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  // Opening never waits: a pipe without a free end fails at once (ERROR_PIPE_BUSY), and a
  // device or a pipe that opens is refused right after as not a disk file.
  const HANDLE handle = CreateFileW(name.c_str(), access, ShareAll, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder is refused by the open itself, in words that would blame the user's rights.
    Fail(error == ERROR_ACCESS_DENIED && IsFolder(name) ? NotRegularFile : int(error));
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    Fail(NotRegularFile);
    return;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    Fail(int(GetLastError()));
    return;
  }
  if (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) Fail(NotRegularFile);
}

TFileStream::~TFileStream() {
  Flush();
  if (handle_ != NoHandle) CloseHandle(AsHandle(handle_));
}

std::string TFileStream::ErrorText() const {
  if (error_ == 0) return {};
  if (error_ == NotRegularFile) return "it is not a regular file";
  if (error_ < 0) return InjectedWords(-error_);
  return SystemWords(DWORD(error_));
}

bool TFileStream::Missing() const {
  return error_ == ERROR_FILE_NOT_FOUND || error_ == ERROR_PATH_NOT_FOUND || error_ == -ENOENT;
}

bool TFileStream::Failed(FileOperation operation) {
  if (error_ != 0) return true;
  if (const int injected = InjectedFileFault(operation, fileName_)) {
    Fail(-injected);
    return true;
  }
  return false;
}

void TFileStream::Fail(int error) {
  if (error_ == 0) error_ = error ? error : int(ERROR_GEN_FAILURE);
}

std::int64_t TFileStream::ReadAt(std::int64_t at, std::uint8_t* bytes, std::int64_t count, int& error) const {
  std::int64_t done = 0;
  while (done < count) {
    OVERLAPPED where = At(std::uint64_t(at + done));
    DWORD got = 0;
    if (!ReadFile(AsHandle(handle_), bytes + done, DWORD(std::min(count - done, MaxTransfer)), &got, &where)) {
      const DWORD failure = GetLastError();
      if (failure != ERROR_HANDLE_EOF) error = int(failure);
      break;
    }
    if (got == 0) break;  // the end of the file
    done += got;
  }
  return done;
}

std::int64_t TFileStream::Size() const {
  LARGE_INTEGER size{};
  const std::int64_t onDisk = handle_ != NoHandle && GetFileSizeEx(AsHandle(handle_), &size) ? size.QuadPart : 0;
  // pendingAt_ outlives a flush; only bytes still held can reach past the file's end.
  if (pending_.empty()) return onDisk;
  return std::max(onDisk, pendingAt_ + std::int64_t(pending_.size()));
}

bool TFileStream::Flush() {
  if (pending_.empty()) return Ok();
  if (Failed(FileOperation::Flush)) {
    pending_.clear();
    return false;
  }
  std::int64_t done = 0;
  const std::int64_t wanted = std::int64_t(pending_.size());
  const std::int64_t room = InjectedFileSpace(fileName_, pendingAt_, wanted);
  const std::int64_t count = room < 0 ? wanted : std::min(room, wanted);
  while (done < count) {
    OVERLAPPED where = At(std::uint64_t(pendingAt_ + done));
    DWORD put = 0;
    if (!WriteFile(AsHandle(handle_), pending_.data() + done, DWORD(std::min(count - done, MaxTransfer)), &put,
                   &where)) {
      Fail(int(GetLastError()));
      break;
    }
    if (put == 0) {
      Fail(int(ERROR_DISK_FULL));
      break;
    }
    done += put;
  }
  if (count < wanted) Fail(-ENOSPC);
  pending_.clear();
  return Ok();
}

bool TFileStream::Sync() {
  if (!Flush() || Failed(FileOperation::Sync)) return false;
  if (!FlushFileBuffers(AsHandle(handle_))) {
    Fail(int(GetLastError()));
    return false;
  }
  return true;
}

bool TFileStream::SetSize(std::int64_t size) {
  if (!Flush() || Failed(FileOperation::Resize)) return false;
  // Moves the end without moving the handle's own position, which the stream does not use
  // anyway; the bytes an extension adds read as zeros.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  if (!SetFileInformationByHandle(AsHandle(handle_), FileEndOfFileInfo, &end, sizeof end)) Fail(int(GetLastError()));
  return Ok();
}

bool TFileStream::Close() {
  Flush();
  if (handle_ != NoHandle && !CloseHandle(AsHandle(handle_))) Fail(int(GetLastError()));
  handle_ = NoHandle;
  return Ok();
}

// The same file is the same volume and the same file index. A file removed while open is
// gone from the name even where Windows keeps the name until the last handle closes.
bool TFileStream::StillNamed() const {
  if (handle_ == NoHandle) return false;
  const HANDLE handle = AsHandle(handle_);
  FILE_STANDARD_INFO standard{};
  if (GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) && standard.DeletePending)
    return false;
  BY_HANDLE_FILE_INFORMATION opened{}, named{};
  std::wstring name;
  if (!GetFileInformationByHandle(handle, &opened) || !SystemName(fileName_, name)) return false;
  // Attributes alone: no reading or writing, so no other program's sharing stands in the way;
  // a folder put in the name opens too, and differs.
  const HANDLE other =
      CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  const bool got = GetFileInformationByHandle(other, &named);
  CloseHandle(other);
  return got && opened.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
         opened.nFileIndexHigh == named.nFileIndexHigh && opened.nFileIndexLow == named.nFileIndexLow;
}

void TFileStream::ClearError() {
  if (handle_ == NoHandle) return;  // never opened, or closed: nothing to go on with
  error_ = 0;
  pending_.clear();
}

TLockResult TFileStream::TryLock(TFileLock kind) {
  if (Failed(FileOperation::Lock)) return TLockResult::Failed;
  const HANDLE handle = AsHandle(handle_);
  // A lock held already is let go first, as flock changes one: Windows would stack a
  // second shared lock on the first, and refuse an exclusive one over it. Nothing held is
  // no failure.
  OVERLAPPED where = At(LockOffset);
  UnlockFileEx(handle, 0, LockLength, 0, &where);
  where = At(LockOffset);
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == TFileLock::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(handle, flags, 0, LockLength, 0, &where)) return TLockResult::Locked;
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION) return TLockResult::Busy;
  Fail(int(error));
  return TLockResult::Failed;
}

FileIdentity TFileStream::Identity() const {
  BY_HANDLE_FILE_INFORMATION information{};
  if (handle_ == NoHandle || !GetFileInformationByHandle(AsHandle(handle_), &information)) return {};
  return {information.dwVolumeSerialNumber,
          std::uint64_t(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
}

// Windows keeps who may use a file in its access lists, not as one owner's number.
std::int64_t TFileStream::Owner() const { return NoUser; }

std::int64_t CurrentUser() { return NoUser; }

Outcome RenameNoReplace(const std::string& from, const std::string& to) {
  if (const int injected = InjectedFileFault(FileOperation::Rename, to)) return SystemFailed(InjectedWords(injected));
  std::wstring source, target;
  if (!SystemName(from, source) || !SystemName(to, target)) return SystemFailed(SystemWords(GetLastError()));
  // Without MOVEFILE_REPLACE_EXISTING the move refuses a name that exists.
  if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return SystemFailed(SystemWords(GetLastError()));
  return Done();
}

// Windows does not say which process holds a byte-range lock.
std::string TFileStream::LockHolder() const { return {}; }

Outcome RemoveFile(const std::string& fileName) {
  if (const int injected = InjectedFileFault(FileOperation::Remove, fileName)) return SystemFailed(InjectedWords(injected));
  std::wstring name;
  if (!SystemName(fileName, name)) return SystemFailed(SystemWords(GetLastError()));
  if (!DeleteFileW(name.c_str()) && Exists(GetLastError())) return SystemFailed(SystemWords(GetLastError()));
  return Done();
}

// NTFS journals its folders, so a file created or removed survives a crash once the
// journal is flushed; flushing the folder's handle asks for that. A file system that
// cannot flush a folder, or a folder the user may not open for writing its entries, is
// left to what the file system does on its own.
Outcome SyncFolderOf(const std::string& fileName) {
  std::wstring name;
  if (!Widen(fileName, name)) return SystemFailed(SystemWords(GetLastError()));
  std::filesystem::path folder = std::filesystem::path(name).parent_path();
  if (folder.empty()) folder = L".";
  if (const int injected = InjectedFileFault(FileOperation::Sync, Narrow(folder.native())))
    return SystemFailed(InjectedWords(injected));
  const HANDLE handle = CreateFileW(LongForm(folder.native()).c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED ? Done() : SystemFailed(SystemWords(error));
  }
  const bool flushed = FlushFileBuffers(handle);
  const DWORD error = flushed ? 0 : GetLastError();
  CloseHandle(handle);
  if (!flushed && !FolderCannotFlush(error)) return SystemFailed(SystemWords(error));
  return Done();
}

std::filesystem::path FileSystemPath(const std::string& fileName) {
  std::wstring name;
  // Bytes that are not UTF-8 name no file; an empty path names none either.
  if (!Widen(fileName, name)) return {};
  return std::filesystem::path(LongForm(name));
}

std::string FileSystemName(const std::filesystem::path& path) { return Narrow(path.native()); }
