#pragma once
// A file as a stream, with the operations that decide whether bytes reached the disk made
// explicit: writes are held in memory until Flush, Sync makes the system put them on the
// disk. Each operation can be failed through the file fault seam (platform/Seams.h). Free
// of Qt.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Seams.h"
#include "platform/Stream.h"

enum class TFileMode {
  fmOpenRead,       // an existing file, for reading
  fmOpenReadWrite,  // an existing file, for update; never created, never truncated
  fmCreateNew,      // a new file; refused when the name is taken
};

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

private:
  bool Failed(FileOperation operation);
  void Fail(int error);

  std::string fileName_;
  int fd_ = -1;
  int error_ = 0;
  std::vector<std::uint8_t> pending_;  // written but not yet flushed, from pendingAt_ on
  std::int64_t pendingAt_ = 0;
};

// Reads the whole file, refusing one longer than maxBytes; false with the reason when it
// cannot.
bool ReadWholeFile(const std::string& fileName, std::vector<std::uint8_t>& bytes,
                   std::int64_t maxBytes, std::string& reason);
