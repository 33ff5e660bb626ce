#pragma once
// Puts an export's writes into a kit file so that the file ends either exactly as it was or
// completely written: the original bytes are held in memory, the file is read back after
// the writes, and on any failure or difference the original is written back and checked
// the same way. Only when that fails too are the original bytes saved in a new file.

#include <cstdint>
#include <string>
#include <vector>

#include "kit/Fsh.h"

// Reads the whole kit file for an export to work from and to put back. Returns why it
// cannot take an export, as KitFileProblem words it, or an empty string.
std::string ReadKitForExport(const std::string& kitFileName, std::vector<std::uint8_t>& kit);
// How ReadKitForExport words a kit file that the system would not read, for reason.
std::string KitReadProblem(const std::string& reason);

enum class KitCommitOutcome {
  Written,       // the file holds every write, checked by reading it back
  LeftAsItWas,   // nothing of the export stayed in the file
  SavedOriginal, // the file may be damaged; its original bytes are in a new file
  Lost,          // the file may be damaged and its original bytes could not be saved
};

struct KitCommitResult {
  KitCommitOutcome Outcome = KitCommitOutcome::Written;
  std::string Message;       // for the user; empty when written
  std::string SavedCopy;     // the new file, with SavedOriginal
};

// Writes each of writes in turn into the kit file whose bytes were original when the export
// began. A file that another program changed meanwhile is not written at all.
KitCommitResult CommitKitWrites(const std::string& kitFileName,
                                const std::vector<std::uint8_t>& original,
                                const std::vector<KitImageWrite>& writes);

// The same checks and words for a writer that puts the bytes into the file by other means
// (the browser page writes through the browser's file API), so that it tells the user what
// the window tells.
inline constexpr const char* ChangedMeanwhileText = "another program changed the file during the export";
// Why the bytes read back (foundSize bytes long; found holds at most one byte more than
// wanted) are not those written, or an empty string when they are.
std::string ReadBackProblem(const std::vector<std::uint8_t>& found, std::int64_t foundSize,
                            const std::vector<std::uint8_t>& wanted);
// Nothing was written: reason says why not.
KitCommitResult NotWrittenResult(const std::string& kitFileName, const std::string& reason);
// The writes failed for reason, and the original bytes were put back and checked.
KitCommitResult PutBackResult(const std::string& kitFileName, const std::string& reason);
// Putting the original back failed too: saved in savedCopy, or, when that is empty, not
// saved for saveReason.
KitCommitResult DamagedResult(const std::string& kitFileName, const std::string& reason,
                              const std::string& putBackReason, const std::string& savedCopy,
                              const std::string& saveReason);

// The number of bytes in which two states of a kit file differ, a length change included.
std::int64_t ChangedBytes(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after);
