// TFileStream and the file functions on POSIX systems.

#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/Seams.h"

namespace {

int OpenFlags(TFileMode mode) {
  // Non-blocking, so that a FIFO or a device with nobody at its other end cannot hold the
  // open; it is refused right after as not a regular file.
  constexpr int Common = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case TFileMode::fmOpenRead: return O_RDONLY | Common;
    case TFileMode::fmOpenReadWrite: return O_RDWR | Common;
    case TFileMode::fmCreateNew: return O_RDWR | O_CREAT | O_EXCL | Common;
    case TFileMode::fmOpenReadNoLink: return O_RDONLY | O_NOFOLLOW | Common;
  }
  return O_RDONLY | Common;
}

constexpr mode_t NewFileMode = 0666;  // narrowed by the user's umask
// Kept as the error of a stream on something other than a regular file; no error number
// says so, and EINVAL, which a failed fsync or ftruncate may give, must keep its own words.
constexpr int NotRegularFile = -1;
// A single pwrite or pread moves at most this much; larger counts take several calls.
constexpr std::int64_t MaxTransfer = std::int64_t(1) << 30;
constexpr const char* LockTable = "/proc/locks";

// The name of process pid, as the system keeps it, or an empty string.
std::string ProcessName(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
  if (Failed(FileOperation::Open)) return;
  const int fd = ::open(fileName.c_str(), OpenFlags(mode), NewFileMode);
  if (fd < 0) {
    Fail(errno);
    return;
  }
  handle_ = fd;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    Fail(errno);
    return;
  }
  if (!S_ISREG(status.st_mode)) {
    Fail(NotRegularFile);
    return;
  }
  // A regular file never blocks; the flag only mattered for the open.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) Fail(errno);
}

TFileStream::~TFileStream() {
  Flush();
  if (handle_ >= 0) ::close(int(handle_));
}

std::string TFileStream::ErrorText() const {
  if (error_ == 0) return {};
  if (error_ == NotRegularFile) return "it is not a regular file";
  return std::generic_category().message(error_);
}

bool TFileStream::Missing() const { return error_ == ENOENT; }

bool TFileStream::Failed(FileOperation operation) {
  if (error_ != 0) return true;
  if (const int injected = InjectedFileFault(operation, fileName_)) {
    Fail(injected);
    return true;
  }
  return false;
}

void TFileStream::Fail(int error) {
  if (error_ == 0) error_ = error ? error : EIO;
}

std::int64_t TFileStream::ReadAt(std::int64_t at, std::uint8_t* bytes, std::int64_t count, int& error) const {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(int(handle_), bytes + done, std::size_t(std::min(count - done, MaxTransfer)),
                                off_t(at + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;  // the end of the file
    done += got;
  }
  return done;
}

std::int64_t TFileStream::Size() const {
  struct stat status {};
  const std::int64_t onDisk =
      handle_ >= 0 && ::fstat(int(handle_), &status) == 0 ? std::int64_t(status.st_size) : 0;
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
    const ssize_t put = ::pwrite(int(handle_), pending_.data() + done,
                                 std::size_t(std::min(count - done, MaxTransfer)), off_t(pendingAt_ + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      Fail(put < 0 ? errno : ENOSPC);
      break;
    }
    done += put;
  }
  if (count < wanted) Fail(ENOSPC);
  pending_.clear();
  return Ok();
}

bool TFileStream::Sync() {
  if (!Flush() || Failed(FileOperation::Sync)) return false;
  while (::fsync(int(handle_)) != 0) {
    if (errno == EINTR) continue;
    Fail(errno);
    return false;
  }
  return true;
}

bool TFileStream::SetSize(std::int64_t size) {
  if (!Flush() || Failed(FileOperation::Resize)) return false;
  if (::ftruncate(int(handle_), off_t(size)) != 0) Fail(errno);
  return Ok();
}

bool TFileStream::Close() {
  Flush();
  if (handle_ >= 0 && ::close(int(handle_)) != 0 && errno != EINTR) Fail(errno);
  handle_ = -1;
  return Ok();
}

bool TFileStream::StillNamed() const {
  struct stat opened {}, named {};
  if (handle_ < 0 || ::fstat(int(handle_), &opened) != 0 || ::stat(fileName_.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void TFileStream::ClearError() {
  if (handle_ < 0) return;  // never opened, or closed: nothing to go on with
  error_ = 0;
  pending_.clear();
}

FileIdentity TFileStream::Identity() const {
  struct stat status {};
  if (handle_ < 0 || ::fstat(int(handle_), &status) != 0) return {};
  return {std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
}

std::int64_t TFileStream::Owner() const {
  struct stat status {};
  if (handle_ < 0 || ::fstat(int(handle_), &status) != 0) return NoUser;
  return std::int64_t(status.st_uid);
}

TLockResult TFileStream::TryLock(TFileLock kind) {
  if (Failed(FileOperation::Lock)) return TLockResult::Failed;
  const int operation = (kind == TFileLock::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (::flock(int(handle_), operation) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return TLockResult::Busy;
    Fail(errno);
    return TLockResult::Failed;
  }
#ifdef F_OFD_SETLK
  // The lock of the open file, not of the process: closing another descriptor of the kit,
  // as the commands do, does not let it go, and it conflicts with lockf and fcntl locks.
  struct flock range {};
  range.l_type = kind == TFileLock::Exclusive ? F_WRLCK : F_RDLCK;
  range.l_whence = SEEK_SET;  // l_start and l_len 0: the whole file, however long
  while (::fcntl(int(handle_), F_OFD_SETLK, &range) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    if (error == EAGAIN || error == EACCES) {
      // Held by another program: the flock goes too, so that nobody waits on a half lock.
      ::flock(int(handle_), LOCK_UN);
      return TLockResult::Busy;
    }
    // A file system without such locks (some network shares) has flock's alone.
    if (error == EINVAL || error == ENOLCK || error == EOPNOTSUPP) break;
    Fail(error);
    return TLockResult::Failed;
  }
#endif
  return TLockResult::Locked;
}

// Linux lists every lock in /proc/locks: "1: FLOCK  ADVISORY  WRITE 4711 08:01:123456 0 EOF",
// with the device's numbers in hexadecimal and the inode in decimal. Elsewhere nobody is
// named.
std::string TFileStream::LockHolder() const {
  struct stat status {};
  if (handle_ < 0 || ::fstat(int(handle_), &status) != 0) return {};
  char file[64];
  // Unqualified: major and minor are macros in some C libraries (musl, Emscripten's).
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(status.st_dev), minor(status.st_dev),
                static_cast<unsigned long long>(status.st_ino));
  std::ifstream table(LockTable);
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string number, type, mode, access, where;
    long pid = 0;
    if (!(fields >> number >> type) || type == "->") continue;  // a waiter, not a holder
    if (!(fields >> mode >> access >> pid >> where) || where != file || pid <= 0) continue;
    if (pid == long(::getpid())) return "this program, process " + std::to_string(pid);
    const std::string name = ProcessName(pid);
    return (name.empty() ? "process " : name + ", process ") + std::to_string(pid);
  }
  return {};
}

std::int64_t CurrentUser() { return std::int64_t(::geteuid()); }

Outcome RenameNoReplace(const std::string& from, const std::string& to) {
  if (const int injected = InjectedFileFault(FileOperation::Rename, to))
    return SystemFailed(std::generic_category().message(injected));
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Done();
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return SystemFailed(std::generic_category().message(errno));
#endif
  // A second name for the file, which the system refuses to put over an existing one; then
  // the first name goes.
  if (::link(from.c_str(), to.c_str()) != 0) return SystemFailed(std::generic_category().message(errno));
  ::unlink(from.c_str());
  return Done();
}

Outcome RemoveFile(const std::string& fileName) {
  if (const int injected = InjectedFileFault(FileOperation::Remove, fileName))
    return SystemFailed(std::generic_category().message(injected));
  if (::unlink(fileName.c_str()) != 0 && errno != ENOENT) return SystemFailed(std::generic_category().message(errno));
  return Done();
}

Outcome SyncFolderOf(const std::string& fileName) {
  std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  if (folder.empty()) folder = ".";
  if (const int injected = InjectedFileFault(FileOperation::Sync, folder.string()))
    return SystemFailed(std::generic_category().message(injected));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SystemFailed(std::generic_category().message(errno));
  int result = 0;
  while ((result = ::fsync(fd)) != 0 && errno == EINTR) {
  }
  const int error = result != 0 ? errno : 0;
  ::close(fd);
  // Some file systems cannot sync a folder at all; they keep no journal to lose.
  if (error != 0 && error != EINVAL && error != ENOTSUP) return SystemFailed(std::generic_category().message(error));
  return Done();
}

std::filesystem::path FileSystemPath(const std::string& fileName) { return fileName; }

std::string FileSystemName(const std::filesystem::path& path) { return path.string(); }
