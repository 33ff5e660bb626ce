#pragma once
// Helpers the tests share: fixture paths, temporary folders, file bytes, a recorder that
// answers message boxes, and a stand-in for the file fault seam.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/FileStream.h"
#include "platform/Seams.h"

namespace testsupport {

// A path below the test fixtures folder, for instance "kit/sample-kit.fsh".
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

// Points the temporary folder (TMPDIR) at folder while it lives.
class TempFolderScope {
public:
  explicit TempFolderScope(const std::filesystem::path& folder);
  ~TempFolderScope();
  TempFolderScope(const TempFolderScope&) = delete;
  TempFolderScope& operator=(const TempFolderScope&) = delete;

private:
  std::optional<std::string> old_;
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// Which file path names, as a journal records it.
FileIdentity IdentityOf(const std::filesystem::path& path);

// Every file and folder below folder, to show that a command made or removed none.
std::set<std::filesystem::path> FilesIn(const std::filesystem::path& folder);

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
  int answer = IDOK;  // what every box is answered with

private:
  MessageBoxHandler previous_;
};

struct FileOperationSeen {
  FileOperation kind;
  std::string fileName;
};

// "Open", "Read", ... for failure output.
const char* FileOperationName(FileOperation kind);
// An error number of its own for each kind, so that a message shows which operation failed.
int DistinctError(FileOperation kind);
// The system's words for an error number.
std::string ErrorWords(int error);
// How a message words a failure of kind with its DistinctError.
std::string DistinctReason(FileOperation kind);

// Stands in for the file fault seam while it lives: keeps every file operation asked, in
// order, and fails those that rule picks. rule gets the operation's number, counted from 1,
// and returns the error number to fail it with, or 0; without a rule nothing fails. With
// watches, only the operations on the files it accepts are kept and can fail.
class FileFaults {
public:
  using Rule = std::function<int(int number, const FileOperationSeen& operation)>;
  using Watches = std::function<bool(const std::string& fileName)>;
  explicit FileFaults(Rule rule = {}, Watches watches = {});
  ~FileFaults();
  FileFaults(const FileFaults&) = delete;
  FileFaults& operator=(const FileFaults&) = delete;
  std::vector<FileOperationSeen> seen;

private:
  Rule rule_;
  Watches watches_;
  FileFaultHandler previous_;
};

}  // namespace testsupport
