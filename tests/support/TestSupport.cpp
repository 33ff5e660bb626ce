#include "tests/support/TestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

#ifndef VELMORA_FIXTURES_DIR
#error "VELMORA_FIXTURES_DIR must name the test fixtures folder"
#endif

namespace testsupport {

std::filesystem::path Fixture(const std::string& relative) {
  return std::filesystem::path(VELMORA_FIXTURES_DIR) / relative;
}

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("velmora-test-" + std::to_string(random()));
    // False means the folder already exists, so another name is tried and no folder is shared;
    // other errors throw.
    if (std::filesystem::create_directory(path_)) return;
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Copy(const std::string& fixture, const std::string& name) const {
  const auto source = Fixture(fixture);
  const auto target = path_ / (name.empty() ? source.filename().string() : name);
  std::filesystem::copy_file(source, target);
  // The copy takes over the fixture's permissions, so a read-only fixture would give a file the
  // test could not change.
  std::filesystem::permissions(target, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
  return target;
}

TempFolderScope::TempFolderScope(const std::filesystem::path& folder) {
  // An unset variable leaves old_ empty, which tells the destructor to unset it again rather than
  // set it to an empty string.
  if (const char* old = std::getenv("TMPDIR")) old_ = old;
  ::setenv("TMPDIR", folder.c_str(), 1);
}

TempFolderScope::~TempFolderScope() {
  if (old_)
    ::setenv("TMPDIR", old_->c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

FileIdentity IdentityOf(const std::filesystem::path& path) {
  // The stream is a temporary, so it lasts only until the identity has been returned.
  return TFileStream(path.string(), TFileMode::fmOpenRead).Identity();
}

std::set<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
  std::set<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) files.insert(entry.path());
  return files;
}

MessageBoxRecorder::MessageBoxRecorder() {
  // The handler captures this, so the recorder must stay at its address while installed. It reads
  // answer at each call, so a test can change the reply between boxes.
  previous_ = SetMessageBoxHandler(
      [this](const std::string& text, const std::string& caption, unsigned flags) {
        shown.push_back({text, caption, flags});
        return answer;
      });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHandler(std::move(previous_)); }

const char* FileOperationName(FileOperation kind) {
  switch (kind) {
    case FileOperation::Open: return "Open";
    case FileOperation::Read: return "Read";
    case FileOperation::Write: return "Write";
    case FileOperation::Flush: return "Flush";
    case FileOperation::Sync: return "Sync";
    case FileOperation::Resize: return "Resize";
    case FileOperation::Lock: return "Lock";
    case FileOperation::Remove: return "Remove";
    case FileOperation::Rename: return "Rename";
  }
  return "?";
}

// Each kind has its own error code, so the wording in a message shows which operation failed. EIO
// at the end serves only values outside the enumeration.
int DistinctError(FileOperation kind) {
  switch (kind) {
    case FileOperation::Open: return EACCES;
    case FileOperation::Read: return EIO;
    case FileOperation::Write: return EFBIG;
    case FileOperation::Flush: return ENOSPC;
    case FileOperation::Sync: return EROFS;
    case FileOperation::Resize: return EPERM;
    case FileOperation::Lock: return ENOLCK;
    case FileOperation::Remove: return EBUSY;
    case FileOperation::Rename: return EXDEV;
  }
  return EIO;
}

std::string ErrorWords(int error) { return std::generic_category().message(error); }

std::string DistinctReason(FileOperation kind) { return ErrorWords(DistinctError(kind)); }

FileFaults::FileFaults(Rule rule, Watches watches) : rule_(std::move(rule)), watches_(std::move(watches)) {
  previous_ = SetFileFaultHandler([this](FileOperation kind, const std::string& fileName) {
    // Operations on unwatched names are neither recorded nor counted, so they do not shift the
    // numbers the rule sees. Without a watches function every name is watched.
    if (watches_ && !watches_(fileName)) return 0;
    seen.push_back({kind, fileName});
    // A nested operation would append to seen and could move its elements, so the rule gets a copy
    // instead of a reference into the vector.
    const FileOperationSeen operation = seen.back();  // the rule may itself open files
    // The number passed counts from 1 and includes the current operation, so a rule can fail the
    // third one by testing for 3.
    return rule_ ? rule_(static_cast<int>(seen.size()), operation) : 0;
  });
}

FileFaults::~FileFaults() { SetFileFaultHandler(std::move(previous_)); }

}  // namespace testsupport
