#pragma once
// Helpers the tests share: fixture paths, temporary folders, file bytes, and a recorder
// that answers message boxes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Seams.h"

namespace testsupport {

// A path below the shared fixtures folder, for instance "kit/sample-kit.fsh".
std::filesystem::path Fixture(const std::string& relative);

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Copies a fixture into the folder and returns the copy's path.
  std::filesystem::path Copy(const std::string& fixture, const std::string& name = "") const;

private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

struct ShownMessage {
  std::string text;
  std::string caption;
  unsigned flags;
};

// Answers every message box with IDOK while it lives and keeps what was shown.
class MessageBoxRecorder {
public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;
  std::vector<ShownMessage> shown;

private:
  MessageBoxHandler previous_;
};

}  // namespace testsupport
