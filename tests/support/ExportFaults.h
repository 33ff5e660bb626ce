#pragma once
// What the fault tests of an export share, whether the window or velmora-kit runs it: where
// each file operation of the export falls, and what the export says when one fails there.

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace testsupport {

// Where an operation falls, by the opens of the kit before it: reading the kit for the
// export, checking it again before the first write, or writing and reading back.
enum class ExportPhase { Reading, Checking, Writing };

// The phase of each operation of an export that nothing disturbed.
std::vector<ExportPhase> ExportPhases(const std::vector<FileOperationSeen>& seen);

// The message of an export of kit whose operation of kind alone failed, with DistinctError,
// in phase: refused, nothing written, or written and put back.
std::string FailedExportText(const std::string& kit, ExportPhase phase, FileOperation kind);

// The message of an export of kit whose writing failed at an operation of kind and whose
// putting back failed at its first open, so that the original went into saved.
std::string SavedOriginalText(const std::string& kit, FileOperation kind, const std::string& saved);

}  // namespace testsupport
