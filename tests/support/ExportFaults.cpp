/*
 * Sorts the recorded file operations of an export into stages and words the message expected when
 * one of them fails. A test can record an undisturbed run, keep the operations OfExportInto
 * accepts, get their stages from ExportStages, then fail them one at a time and compare the text
 * with FailedExportText or DamagedExportText.
 */
#include "tests/support/ExportFaults.h"

#include <filesystem>

namespace testsupport {

std::string JournalOf(const std::string& kit) { return kit + ".velmora-journal"; }

bool OfExportInto(const FileOperationSeen& op, const std::string& kit) {
  // The prefix test also takes in names that continue the journal's name.
  return op.fileName == kit || op.fileName.starts_with(JournalOf(kit)) ||
         op.fileName == std::filesystem::path(kit).parent_path().string();
}

std::vector<ExportStage> ExportStages(const std::vector<FileOperationSeen>& seen, const std::string& kit) {
  std::vector<ExportStage> stages;
  ExportStage stage = ExportStage::Opening;
  int kitReads = 0;
  // The stage only moves forward, and an operation that triggers no change keeps the current one.
  // Kit open, kit read, kit read, journal open, kit write, journal remove gives Opening, Opening,
  // Checking, Journaling, Writing, Finishing.
  for (const FileOperationSeen& op : seen) {
    const bool onKit = op.fileName == kit;
    // The second read of the kit marks the start of checking; later reads do not match 2 and so
    // cannot set the stage back.
    if (onKit && op.kind == FileOperation::Read && ++kitReads == 2) stage = ExportStage::Checking;
    if (stage == ExportStage::Checking && op.fileName.starts_with(JournalOf(kit))) stage = ExportStage::Journaling;
    if (stage == ExportStage::Journaling && onKit) stage = ExportStage::Writing;
    if (stage == ExportStage::Writing && op.kind == FileOperation::Remove) stage = ExportStage::Finishing;
    stages.push_back(stage);
  }
  return stages;
}

std::string FailedExportText(const std::string& kit, ExportStage stage, FileOperation kind) {
  const std::string reason = DistinctReason(kind);
  const std::string refused = "Cannot use " + kit + " as a kit file: ";
  const std::string couldNot = "Could not write to " + kit + ": ";
  switch (stage) {
    case ExportStage::Opening:
      if (kind == FileOperation::Open) return refused + "the file cannot be opened for reading and writing.";
      if (kind == FileOperation::Read) return refused + "the file cannot be read (" + reason + ").";
      return refused + reason + ".";
    case ExportStage::Checking: return couldNot + reason + ". Velmora wrote nothing to it.";
    case ExportStage::Journaling:
      return couldNot + "its journal " + JournalOf(kit) + " cannot be made (" + reason + "). Velmora wrote nothing to it.";
    case ExportStage::Writing: return couldNot + reason + ". The kit file was left as it was.";
    case ExportStage::Finishing:
      if (kind == FileOperation::Sync) return {};  // the journal is gone: the export is final
      return couldNot + "its journal " + JournalOf(kit) + " cannot be removed (" + reason +
             "). The kit file was left as it was.";
  }
  return {};
}

std::string DamagedExportText(const std::string& kit, FileOperation kind) {
  // Two reasons appear: the first from the operation of kind that failed, the second always that
  // of a failed read, so the restoring must be made to fail with the read error.
  return "Could not write to " + kit + ": " + DistinctReason(kind) + ". Putting its original bytes back failed too (" +
         DistinctReason(FileOperation::Read) + "), so the kit file may be damaged; its original bytes are kept in " +
         JournalOf(kit) + ", and Velmora puts them back when it next opens the kit.";
}

}  // namespace testsupport
