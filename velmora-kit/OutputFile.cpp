/*
 * Writes a command's output so that the final name shows either the old file or the complete new
 * one. Resolve first decides which path may be written and whether a file is replaced there; the
 * bytes then go to a temporary file in the same folder, which is synced, closed and renamed into
 * place. A failure in closing or renaming removes the temporary file and is reported under the
 * name the user gave. Standard output bypasses all of this.
 */
#include "velmora-kit/OutputFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

#include "platform/FileStream.h"
#include "velmora-kit/FileNames.h"

namespace kitcli {

namespace {

constexpr const char* TempMark = ".velmora-";
constexpr int TempNameTries = 16;

std::string SystemWords(int error) { return std::generic_category().message(error); }

// Why nothing but a regular file is written over.
Problem KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return Problem::OutputIsFolder;
  if (S_ISFIFO(mode)) return Problem::OutputIsFifo;
  if (S_ISSOCK(mode)) return Problem::OutputIsSocket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return Problem::OutputIsDevice;
  return Problem::OutputNotRegular;
}

// Where the bytes go in the end, or why nothing is written there.
struct Target {
  std::string path;       // the file that is replaced or made
  bool replaces = false;  // an existing file
  mode_t mode = 0;        // its permissions, kept
  // None also when failure is set, so both must be looked at before path is used.
  Problem refusal = Problem::None;
  std::string failure;    // the system's words
};

Target Refusal(Problem why) {
  Target target;
  target.refusal = why;
  return target;
}

Target Failure(int error) {
  Target target;
  target.failure = SystemWords(error);
  return target;
}

Target Resolve(const std::string& name, bool force) {
  struct stat link {};
  // lstat looks at the link itself, so a dangling link is told apart from a free name. Only ENOENT
  // means a new file; any other error is a failure.
  if (::lstat(name.c_str(), &link) != 0) {
    if (errno == ENOENT) return {name, false, 0, {}, {}};
    return Failure(errno);
  }
  std::string path = name;
  struct stat file = link;
  if (S_ISLNK(link.st_mode)) {
    if (::stat(name.c_str(), &file) != 0)
      return Refusal(Problem::OutputLinkToNothing);
    if (!force) return Refusal(Problem::OutputLinkToFile);
    // The rename must land on the file behind the link, since renaming over the link's own name
    // would replace the link and leave its target unchanged. realpath allocates the result here,
    // hence the free.
    char* real = ::realpath(name.c_str(), nullptr);
    if (!real) return Failure(errno);
    path = real;
    std::free(real);
  }
  // Tested before force, so --force never opens the way to a folder, FIFO, socket or device.
  if (!S_ISREG(file.st_mode)) return Refusal(KindOf(file.st_mode));
  if (!force) return Refusal(Problem::FileExists);
  // The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID and
  // sticky.
  return {path, true, mode_t(file.st_mode & 07777), {}, {}};
}

// A new file beside path, open for writing.
std::unique_ptr<TFileStream> TemporaryBeside(const std::string& path, std::string& tempName) {
  const std::filesystem::path target(path);
  std::random_device random;
  std::unique_ptr<TFileStream> file;
  for (int attempt = 0; attempt < TempNameTries; ++attempt) {
    // Two 32-bit numbers give 16 hex digits, and the last byte holds the terminator. For home.gpl
    // the name looks like .home.gpl.velmora-0123456789abcdef, in the target's own folder because a
    // rename cannot cross file systems.
    char mark[17];
    std::snprintf(mark, sizeof mark, "%08x%08x", random(), random());
    tempName = (target.parent_path() / ("." + target.filename().string() + TempMark + mark)).string();
    file = std::make_unique<TFileStream>(tempName, TFileMode::fmCreateNew);
    // Only a name already taken is worth another try. It is recognised by its text, so TFileStream
    // and SystemWords must word EEXIST alike. After the last try the failed stream is returned,
    // and the caller reads the error from it.
    if (file->Ok() || file->ErrorText() != SystemWords(EEXIST)) break;
  }
  return file;
}

// Renames temp to path: over it when it replaces a file, otherwise only while the name is
// still free.
int Rename(const std::string& temp, const std::string& path, bool replaces) {
#ifdef RENAME_NOREPLACE
  if (!replaces) {
    // A file that took the name after Resolve looked makes this fail with EEXIST, which
    // WriteOutputFile reports as an existing file and not as a system failure.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;  // a file system that cannot, renames plainly
  }
#endif
  return ::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
}

}  // namespace

bool IsStandardOutput(const QString& name) { return name == "-"; }

bool WriteOutputFile(const QString& name, const std::vector<std::uint8_t>& bytes, bool force, Console& console) {
  if (IsStandardOutput(name)) {
    console.out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(console.out);
  }
  const std::string file = FileBytes(name);
  const Target target = Resolve(file, force);
  if (target.refusal != Problem::None) {
    Fail(console, file, OutcomeText(Refused(target.refusal)));
    return false;
  }
  const auto failed = [&](const std::string& why) {
    Fail(console, file, OutcomeText(About(Because(OutcomeKind::Failed, Problem::FileNotWritten, SystemFailed(why)), file)));
    return false;
  };
  if (!target.failure.empty()) return failed(target.failure);

  std::string temp;
  std::unique_ptr<TFileStream> out = TemporaryBeside(target.path, temp);
  if (!out->Ok()) return failed(out->ErrorText());
  out->Write(bytes.data(), std::int64_t(bytes.size()));
  // The data goes to the disk before the rename, so that a crash cannot leave the final name on a
  // file whose contents never arrived.
  out->Sync();
  if (!out->Close()) {
    const std::string why = out->ErrorText();
    RemoveFile(temp);
    return failed(why);
  }
  // Done before the rename, so the replaced file's permissions are in place when the new one
  // appears under its name. A new file keeps those it was created with.
  if (target.replaces) ::chmod(temp.c_str(), target.mode);
  if (const int error = Rename(temp, target.path, target.replaces); error != 0) {
    RemoveFile(temp);
    if (error == EEXIST) {
      Fail(console, file, OutcomeText(Refused(Problem::FileExists)));
      return false;
    }
    return failed(SystemWords(error));
  }
  // The rename is an entry in the folder, which needs a sync of its own to last through a crash.
  SyncFolderOf(target.path);
  Note(console, file, "wrote " + std::to_string(bytes.size()) + " bytes");
  return true;
}

bool MakeOutputFolder(const QString& name, Console& console) {
  const std::string folder = FileBytes(name);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // A folder that already exists is no error. The second test catches a path that gave no error
  // and yet is not a folder, which is reported without system words.
  if (!error && std::filesystem::is_directory(folder, error)) return true;
  Fail(console, folder, OutcomeText(About(error ? Failed(Problem::FolderNotMadeBecause, {error.message()})
                                                : Failed(Problem::FolderNotMade),
                                          folder)));
  return false;
}

}  // namespace kitcli
