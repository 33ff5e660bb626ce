#pragma once
// What the fault tests of an export share, whether the window or velmora-kit runs it: where
// each file operation of the export falls, and what the export says when one fails there.

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace testsupport {

// Where an operation of an export falls: opening and reading the kit, checking before the
// writes that it is still the file read, making the journal, writing and reading back, or
// removing the journal once the kit is whole on the disk.
enum class ExportStage { Opening, Checking, Journaling, Writing, Finishing };

// The stage of each operation of an export into kit that nothing disturbed: the operations on
// the kit, its journal and its folder.
std::vector<ExportStage> ExportStages(const std::vector<FileOperationSeen>& seen, const std::string& kit);

// Whether an operation belongs to the export into kit: on the kit, its journal or its folder.
bool OfExportInto(const FileOperationSeen& op, const std::string& kit);

// The message of an export of kit whose operation of kind alone failed, with DistinctError,
// in stage; empty when the export is written all the same.
std::string FailedExportText(const std::string& kit, ExportStage stage, FileOperation kind);

// The message of an export of kit whose writing failed at an operation of kind and whose
// taking back failed too: the journal stays for the next opening of the kit.
std::string DamagedExportText(const std::string& kit, FileOperation kind);

// The name of kit's journal.
std::string JournalOf(const std::string& kit);

}  // namespace testsupport
