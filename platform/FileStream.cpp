#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/Seams.h"

namespace {

int OpenFlags(TFileMode mode) {
  switch (mode) {
    case TFileMode::fmOpenRead: return O_RDONLY | O_CLOEXEC;
    case TFileMode::fmOpenReadWrite: return O_RDWR | O_CLOEXEC;
    case TFileMode::fmCreateNew: return O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
  }
  return O_RDONLY | O_CLOEXEC;
}

constexpr mode_t NewFileMode = 0666;  // narrowed by the user's umask
// Kept as the error of a stream on something other than a regular file; no error number
// says so, and EINVAL, which a failed fsync or ftruncate may give, must keep its own words.
constexpr int NotRegularFile = -1;
// A single pwrite or pread moves at most this much; larger counts take several calls.
constexpr std::int64_t MaxTransfer = std::int64_t(1) << 30;

}  // namespace

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
  if (Failed(FileOperation::Open)) return;
  fd_ = ::open(fileName.c_str(), OpenFlags(mode), NewFileMode);
  if (fd_ < 0) {
    Fail(errno);
    return;
  }
  struct stat status {};
  if (::fstat(fd_, &status) == 0 && !S_ISREG(status.st_mode)) Fail(NotRegularFile);
}

TFileStream::~TFileStream() {
  Flush();
  if (fd_ >= 0) ::close(fd_);
}

std::string TFileStream::ErrorText() const {
  if (error_ == 0) return {};
  if (error_ == NotRegularFile) return "it is not a regular file";
  return std::generic_category().message(error_);
}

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

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0 || !Flush() || Failed(FileOperation::Read)) return 0;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd_, bytes + done, std::size_t(std::min(count - done, MaxTransfer)),
                                off_t(position_ + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Fail(errno);
      break;
    }
    if (got == 0) break;  // the end of the file
    done += got;
  }
  position_ += done;
  return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0 || Failed(FileOperation::Write)) return 0;
  if (!pending_.empty() && position_ != pendingAt_ + std::int64_t(pending_.size()) && !Flush()) return 0;
  if (pending_.empty()) pendingAt_ = position_;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  pending_.insert(pending_.end(), bytes, bytes + count);
  position_ += count;
  return count;
}

std::int64_t TFileStream::Size() const {
  struct stat status {};
  const std::int64_t onDisk = fd_ >= 0 && ::fstat(fd_, &status) == 0 ? std::int64_t(status.st_size) : 0;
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
  const std::int64_t count = std::int64_t(pending_.size());
  while (done < count) {
    const ssize_t put = ::pwrite(fd_, pending_.data() + done,
                                 std::size_t(std::min(count - done, MaxTransfer)), off_t(pendingAt_ + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      Fail(put < 0 ? errno : ENOSPC);
      break;
    }
    done += put;
  }
  pending_.clear();
  return Ok();
}

bool TFileStream::Sync() {
  if (!Flush() || Failed(FileOperation::Sync)) return false;
  while (::fsync(fd_) != 0) {
    if (errno == EINTR) continue;
    Fail(errno);
    return false;
  }
  return true;
}

bool TFileStream::SetSize(std::int64_t size) {
  if (!Flush() || Failed(FileOperation::Resize)) return false;
  if (::ftruncate(fd_, off_t(size)) != 0) Fail(errno);
  return Ok();
}

bool TFileStream::Close() {
  Flush();
  if (fd_ >= 0 && ::close(fd_) != 0 && errno != EINTR) Fail(errno);
  fd_ = -1;
  return Ok();
}

bool ReadWholeFile(const std::string& fileName, std::vector<std::uint8_t>& bytes,
                   std::int64_t maxBytes, std::string& reason) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  const std::int64_t size = file.Ok() ? file.Size() : 0;
  if (size > maxBytes) {
    reason = "it is " + std::to_string(size) + " bytes long, more than " + std::to_string(maxBytes);
    return false;
  }
  bytes.resize(std::size_t(size));
  bytes.resize(std::size_t(file.Read(bytes.data(), size)));
  if (!file.Close()) reason = file.ErrorText();
  return reason.empty();
}
