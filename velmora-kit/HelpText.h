#pragma once
// The --help texts, in one style and within HelpWidth columns.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "velmora-kit/CommandLine.h"

namespace kitcli {

// Words filled into lines of at most width columns; the first line starts after first
// columns already used, the others after indent spaces. A bracketed group is one word.
std::vector<std::string> Fill(const std::string& text, int width, int first, int indent);

// "usage: velmora-kit NAME SYNOPSIS", its later lines under the synopsis.
std::string UsageText(const Command& command);

void PrintCommandHelp(const Command& command, std::ostream& out);

// The closest of candidates to typed, when it is close enough to be a slip of the keys.
std::optional<std::string> Closest(const std::string& typed, const std::vector<std::string>& candidates);

}  // namespace kitcli
