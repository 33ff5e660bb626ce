#pragma once
// Writing the files that the commands make.

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "velmora-kit/CommandLine.h"

namespace kitcli {

// Whether an output named name goes to standard output ("-").
bool IsStandardOutput(const QString& name);

// Writes bytes as the file name, whole or not at all: a temporary file beside it, put on
// the disk, then renamed to the name. "-" writes them to standard output. Only a regular
// file or a new name is written: an existing file only with force, through a symbolic link
// only with force and only to a regular file; a FIFO, a socket, a device or a folder never
// (a FIFO's reader would wait, a device would be replaced by a file). Refusals and failures
// are reported about name; false then.
bool WriteOutputFile(const QString& name, const std::vector<std::uint8_t>& bytes, bool force, Console& console);

// Makes the folder for a command's files (and those above it); false after reporting.
bool MakeOutputFolder(const QString& name, Console& console);

}  // namespace kitcli
