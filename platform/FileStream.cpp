// The parts of TFileStream and the file functions that need no system call of their own;
// FileStreamPosix.cpp and FileStreamWindows.cpp hold the rest.

#include "platform/FileStream.h"

#include <string>

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0 || !Flush() || Failed(FileOperation::Read)) return 0;
  int error = 0;
  const std::int64_t done = ReadAt(position_, static_cast<std::uint8_t*>(buffer), count, error);
  if (error != 0) Fail(error);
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

Outcome ReadWholeFile(const std::string& fileName, std::vector<std::uint8_t>& bytes, std::int64_t maxBytes) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  const std::int64_t size = file.Ok() ? file.Size() : 0;
  if (size > maxBytes)
    return Refused("it is " + std::to_string(size) + " bytes long, more than " + std::to_string(maxBytes));
  bytes.resize(std::size_t(size));
  bytes.resize(std::size_t(file.Read(bytes.data(), size)));
  if (!file.Close()) return Failed(file.ErrorText());
  return Done();
}
