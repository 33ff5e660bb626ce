#include "tests/support/ExportFaults.h"

namespace testsupport {

std::vector<ExportPhase> ExportPhases(const std::vector<FileOperationSeen>& seen) {
  std::vector<ExportPhase> phases;
  int opens = 0;
  for (const FileOperationSeen& op : seen) {
    opens += op.kind == FileOperation::Open;
    phases.push_back(opens <= 1 ? ExportPhase::Reading : opens == 2 ? ExportPhase::Checking : ExportPhase::Writing);
  }
  return phases;
}

std::string FailedExportText(const std::string& kit, ExportPhase phase, FileOperation kind) {
  const std::string reason = DistinctReason(kind);
  switch (phase) {
    case ExportPhase::Reading:
      return "Cannot use " + kit + " as a kit file: the file cannot be read (" + reason + ").";
    case ExportPhase::Checking:
      return "Could not write to " + kit + ": " + reason + ". Velmora wrote nothing to it.";
    case ExportPhase::Writing:
      return "Could not write to " + kit + ": " + reason + ". The kit file was left as it was.";
  }
  return {};
}

std::string SavedOriginalText(const std::string& kit, FileOperation kind, const std::string& saved) {
  return "Could not write to " + kit + ": " + DistinctReason(kind) + ". Putting its original bytes back failed too (" +
         DistinctReason(FileOperation::Open) + "), so the kit file may be damaged. Its original bytes are saved in " +
         saved + ".";
}

}  // namespace testsupport
