#pragma once
// A file as a stream, with the operations that decide whether bytes reached the disk made
// explicit: writes are held in memory until Flush, Sync makes the system put them on the
// disk. Only regular files open, and opening never waits (a FIFO or a device is refused at
// once). Each operation can be failed through the file fault seam (platform/Seams.h). Free
// of Qt; the system's calls differ between POSIX and Windows, the behaviour does not.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Outcome.h"
#include "platform/Seams.h"
#include "platform/Stream.h"

enum class TFileMode {
  fmOpenRead,       // an existing file, for reading
  fmOpenReadWrite,  // an existing file, for update; never created, never truncated
  fmCreateNew,      // a new file; refused when the name is taken
  fmOpenReadNoLink, // an existing file, for reading, refused when its name is a symbolic link
};

// Which file a stream has open, whatever name reached it: the device and the file's number
// (on Windows the volume and the file index).
struct FileIdentity {
  std::uint64_t Device = 0, Number = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A user as the system numbers them; NoUser where the system keeps no such number (Windows).
inline constexpr std::int64_t NoUser = -1;
// The user the program runs as (its effective user).
std::int64_t CurrentUser();

// Advisory locks between programs that ask for them: many readers or one writer.
enum class TFileLock { Shared, Exclusive };
enum class TLockResult { Locked, Busy, Failed };

class TFileStream final : public TStream {
public:
  TFileStream(const std::string& fileName, TFileMode mode);
  // Closes the file; an error that only closing would report is lost, so a writer calls
  // Close itself.
  ~TFileStream() override;

  // False when the file could not be opened or an operation has failed since; every
  // operation after a failure does nothing.
  bool Ok() const { return error_ == 0; }
  // The first failure in the system's words, or an empty string.
  std::string ErrorText() const;
  // Whether the failure was that no such file exists.
  bool Missing() const;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Size() const override;

  bool Flush();
  // Flushes, then waits until the system has the file's bytes on the disk.
  bool Sync();
  // Cuts the file to size bytes or extends it with zeros.
  bool SetSize(std::int64_t size);
  // Flushes and closes; true when everything since opening succeeded.
  bool Close();
  // Forgets the failure, for a writer that goes on to take back what it wrote; what is held
  // unflushed is dropped.
  void ClearError();

  // Whether the file's name still names this open file: no other program removed it or
  // put another file in its place since it was opened.
  bool StillNamed() const;

  // The open file, and the user who owns it (NoUser where the system does not say).
  FileIdentity Identity() const;
  std::int64_t Owner() const;

  // Takes the lock without waiting (a lock already held is changed to kind); Busy when
  // another open file holds one that conflicts. On POSIX both kinds of advisory lock are
  // taken, flock's and fcntl's (lockf), so that a program that uses either is kept out and
  // keeps Velmora out. Closing the stream lets it go.
  TLockResult TryLock(TFileLock kind);
  // Who holds a lock on this file, as the system tells it ("velmora-kit, process 4711"), or
  // an empty string when it does not.
  std::string LockHolder() const;

private:
  bool Failed(FileOperation operation);
  void Fail(int error);
  // Reads count bytes from at on, or fewer at the end of the file, with the system's calls
  // alone; the failure's error number goes to error.
  std::int64_t ReadAt(std::int64_t at, std::uint8_t* bytes, std::int64_t count, int& error) const;

  std::string fileName_;
  std::intptr_t handle_ = -1;
  int error_ = 0;
  std::vector<std::uint8_t> pending_;  // written but not yet flushed, from pendingAt_ on
  std::int64_t pendingAt_ = 0;
};

// Reads the whole file, refusing one longer than maxBytes.
Outcome ReadWholeFile(const std::string& fileName, std::vector<std::uint8_t>& bytes, std::int64_t maxBytes);

// Gives from the name to, which must not exist: a file already there is never replaced
// (failed with the system's words for a name that exists).
Outcome RenameNoReplace(const std::string& from, const std::string& to);

// Removes the file; gone already counts as done.
Outcome RemoveFile(const std::string& fileName);

// Makes the system put the folder that holds fileName on the disk, so that a file created
// or removed there stays so after a crash.
Outcome SyncFolderOf(const std::string& fileName);

// The name as std::filesystem takes it. Names are UTF-8 on every system; a narrow name would
// be read in Windows' ANSI code page there.
std::filesystem::path FileSystemPath(const std::string& fileName);
// And back: the UTF-8 name of a path.
std::string FileSystemName(const std::filesystem::path& path);
