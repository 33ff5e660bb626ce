#include "kit/KitCommit.h"

#include <algorithm>
#include <filesystem>

#include "platform/FileStream.h"

namespace {

constexpr const char* LeftAsItWasText = "The kit file was left as it was.";
constexpr const char* NothingWrittenText = "Velmora wrote nothing to it.";
// Where the original bytes go when they cannot be put back: beside the kit, then here.
constexpr const char* SavedCopySuffix = ".original";
constexpr int SavedCopyAttempts = 100;

std::string CouldNotWrite(const std::string& kit, const std::string& reason) {
  return "Could not write to " + kit + ": " + reason + ".";
}

// Makes the system put the file on the disk, then reads it back and compares.
bool SyncAndCompare(const std::string& kit, const std::vector<std::uint8_t>& wanted, std::string& reason) {
  TFileStream file(kit, TFileMode::fmOpenReadWrite);
  file.Sync();
  // One byte more than wanted: the read itself shows a file that is longer, even one that
  // another program made longer a moment ago.
  std::vector<std::uint8_t> found(wanted.size() + 1);
  found.resize(std::size_t(file.Read(found.data(), std::int64_t(found.size()))));
  const std::int64_t size = found.size() > wanted.size() ? file.Size() : std::int64_t(found.size());
  if (!file.Close()) {
    reason = file.ErrorText();
    return false;
  }
  reason = ReadBackProblem(found, size, wanted);
  return reason.empty();
}

// Writes original over the whole file, cuts it to its length and checks it.
bool PutBack(const std::string& kit, const std::vector<std::uint8_t>& original, std::string& reason) {
  TFileStream file(kit, TFileMode::fmOpenReadWrite);
  file.Write(original.data(), std::int64_t(original.size()));
  file.SetSize(std::int64_t(original.size()));
  if (!file.Close()) {
    reason = file.ErrorText();
    return false;
  }
  return SyncAndCompare(kit, original, reason);
}

// A copy that fails to be written or checked is removed again: the user hears only of the
// one file that holds the original.
bool SaveAs(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string& reason) {
  {
    TFileStream file(name, TFileMode::fmCreateNew);
    if (!file.Ok()) {
      reason = file.ErrorText();
      return false;  // not ours to remove
    }
    file.Write(bytes.data(), std::int64_t(bytes.size()));
    if (!file.Close())
      reason = file.ErrorText();
    else if (SyncAndCompare(name, bytes, reason))
      return true;
  }
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
  return false;
}

// A new file beside the kit, or in the temporary folder when that folder cannot take it;
// an existing file is never replaced.
bool SaveOriginal(const std::string& kit, const std::vector<std::uint8_t>& original,
                  std::string& savedAs, std::string& reason) {
  std::error_code error;
  std::vector<std::filesystem::path> bases = {std::filesystem::path(kit)};
  const auto temp = std::filesystem::temp_directory_path(error);
  if (!error) bases.push_back(temp / std::filesystem::path(kit).filename());
  for (const auto& base : bases) {
    for (int attempt = 1; attempt <= SavedCopyAttempts; ++attempt) {
      std::string name = base.string() + SavedCopySuffix;
      if (attempt > 1) name += "-" + std::to_string(attempt);
      if (std::filesystem::exists(name, error)) continue;
      if (SaveAs(name, original, reason)) {
        savedAs = name;
        return true;
      }
      break;  // this folder cannot take it
    }
  }
  if (reason.empty()) reason = "no free name was found";
  return false;
}

KitCommitResult Undo(const std::string& kit, const std::vector<std::uint8_t>& original,
                     const std::string& why) {
  std::string putBackWhy;
  if (PutBack(kit, original, putBackWhy)) return PutBackResult(kit, why);
  std::string savedAs, saveWhy;
  if (SaveOriginal(kit, original, savedAs, saveWhy)) return DamagedResult(kit, why, putBackWhy, savedAs, {});
  return DamagedResult(kit, why, putBackWhy, {}, saveWhy);
}

}  // namespace

std::string ReadBackProblem(const std::vector<std::uint8_t>& found, std::int64_t foundSize,
                            const std::vector<std::uint8_t>& wanted) {
  if (found.size() != wanted.size())
    return "read back, the file is " + std::to_string(foundSize) + " bytes long instead of " +
           std::to_string(wanted.size());
  if (found == wanted) return {};
  const auto at = std::mismatch(found.begin(), found.end(), wanted.begin(), wanted.end()).first - found.begin();
  return "read back, the file differs from what was written at byte " + std::to_string(at);
}

KitCommitResult NotWrittenResult(const std::string& kitFileName, const std::string& reason) {
  return {KitCommitOutcome::LeftAsItWas, CouldNotWrite(kitFileName, reason) + " " + NothingWrittenText, {}};
}

KitCommitResult PutBackResult(const std::string& kitFileName, const std::string& reason) {
  return {KitCommitOutcome::LeftAsItWas, CouldNotWrite(kitFileName, reason) + " " + LeftAsItWasText, {}};
}

KitCommitResult DamagedResult(const std::string& kitFileName, const std::string& reason,
                              const std::string& putBackReason, const std::string& savedCopy,
                              const std::string& saveReason) {
  const std::string failed = CouldNotWrite(kitFileName, reason) + " Putting its original bytes back failed too (" +
                             putBackReason + "), so the kit file may be damaged.";
  if (!savedCopy.empty())
    return {KitCommitOutcome::SavedOriginal, failed + " Its original bytes are saved in " + savedCopy + ".", savedCopy};
  return {KitCommitOutcome::Lost, failed + " Its original bytes could not be saved either (" + saveReason + ").", {}};
}

std::string ReadKitForExport(const std::string& kitFileName, std::vector<std::uint8_t>& kit) {
  if (std::string problem = KitFileProblem(kitFileName); !problem.empty()) return problem;
  std::string reason;
  if (!ReadWholeFile(kitFileName, kit, KitFileMaxSize, reason)) return KitReadProblem(reason);
  return KitBytesProblem(kit);  // it may have changed since the checks
}

std::string KitReadProblem(const std::string& reason) { return "the file cannot be read (" + reason + ")"; }

KitCommitResult CommitKitWrites(const std::string& kitFileName,
                                const std::vector<std::uint8_t>& original,
                                const std::vector<KitImageWrite>& writes) {
  std::vector<std::uint8_t> expected = original;
  for (const KitImageWrite& write : writes) ApplyKitImageWrite(expected, write);

  // Nothing is written into a file that is no longer the one the export worked from.
  std::vector<std::uint8_t> current;
  std::string reason;
  if (!ReadWholeFile(kitFileName, current, KitFileMaxSize, reason)) return NotWrittenResult(kitFileName, reason);
  if (current != original) return NotWrittenResult(kitFileName, ChangedMeanwhileText);
  if (expected == original) return {};

  for (const KitImageWrite& write : writes)
    if (!WriteKitImage(kitFileName, write, &reason)) return Undo(kitFileName, original, reason);
  if (!SyncAndCompare(kitFileName, expected, reason)) return Undo(kitFileName, original, reason);
  return {};
}

std::int64_t ChangedBytes(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after) {
  const std::size_t common = std::min(before.size(), after.size());
  std::int64_t changed = std::int64_t(std::max(before.size(), after.size()) - common);
  for (std::size_t i = 0; i < common; ++i) changed += before[i] != after[i];
  return changed;
}
