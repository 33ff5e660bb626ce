// The parts of TFileStream and the file functions that need no system call of their own;
// FileStreamPosix.cpp and FileStreamWindows.cpp hold the rest.

#include "platform/FileStream.h"

#include <array>
#include <string>
#include <system_error>
#include <thread>

namespace {

// A read this long goes in parts on threads of their own: the system copies a whole
// picture's pixels out of its cache about twice as fast so. More parts than this only
// wait on each other for the memory they fill.
constexpr std::int64_t PartedReadBytes = std::int64_t(8) << 20;
constexpr int ReadParts = 4;

}  // namespace

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0 || !Flush() || Failed(FileOperation::Read)) return 0;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  const int parts = count >= PartedReadBytes ? ReadParts : 1;
  const auto begin = [&](int part) { return count * part / parts; };
  std::array<std::int64_t, ReadParts> got{};
  std::array<int, ReadParts> errors{};
  const auto read = [&](int part) {
    got[std::size_t(part)] = ReadAt(position_ + begin(part), bytes + begin(part), begin(part + 1) - begin(part),
                                    errors[std::size_t(part)]);
  };
  std::array<std::thread, ReadParts> threads;
  for (int part = 1; part < parts; ++part) {
    try {
      threads[std::size_t(part)] = std::thread(read, part);
    } catch (const std::system_error&) {
      read(part);
    }
  }
  read(0);
  for (std::thread& thread : threads)
    if (thread.joinable()) thread.join();
  // What was read runs up to the first part that came back short.
  std::int64_t done = 0;
  for (int part = 0; part < parts; ++part) {
    if (errors[std::size_t(part)] != 0) Fail(errors[std::size_t(part)]);
    done += got[std::size_t(part)];
    if (got[std::size_t(part)] < begin(part + 1) - begin(part)) break;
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

Outcome ReadWholeFile(const std::string& fileName, std::vector<std::uint8_t>& bytes, std::int64_t maxBytes) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  const std::int64_t size = file.Ok() ? file.Size() : 0;
  if (size > maxBytes)
    return Refused(Problem::FileTooLong, {std::to_string(size), std::to_string(maxBytes)});
  bytes.resize(std::size_t(size));
  bytes.resize(std::size_t(file.Read(bytes.data(), size)));
  if (!file.Close()) return SystemFailed(file.ErrorText());
  return Done();
}
