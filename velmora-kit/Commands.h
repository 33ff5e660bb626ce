#pragma once
// The commands of velmora-kit, each as its help, manual page and completion describe it
// and as it runs: with the parser that has read its arguments.

#include <vector>

#include "velmora-kit/CommandLine.h"

namespace kitcli {

const Command& InfoCommand();
const Command& ExtractCommand();
const Command& PaletteCommand();
const Command& ShowCommand();
const Command& ExportCommand();
const Command& ImportCommand();

// In the order the program's help lists them.
const std::vector<const Command*>& CommandTable();

}  // namespace kitcli
