#pragma once
// velmora-kit's manual page and bash completion, and the window's manual page, made from
// the same tables as --help, so that they say what the programs take.

#include <string>

namespace kitmanual {

// groff man pages.
std::string KitManPage(const std::string& version);
std::string WindowManPage(const std::string& version);

// A bash completion script for velmora-kit.
std::string KitCompletion();

}  // namespace kitmanual
