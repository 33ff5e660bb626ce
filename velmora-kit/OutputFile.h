#pragma once
// Writing the files that the commands make.

#include <QByteArray>

#include <string>

#include "velmora-kit/CommandLine.h"

namespace kitcli {

// Writes bytes as file, whole or not at all (through a temporary file beside it). An
// existing file is replaced only with force; otherwise it is refused with a message.
bool WriteOutputFile(const std::string& file, const QByteArray& bytes, bool force, Console& console);

}  // namespace kitcli
