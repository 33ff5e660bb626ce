#pragma once
// velmora-kit: look inside kits, take their pictures out and put them back, and export in
// batches, on the window's own steps.

#include <QStringList>

#include <string>
#include <vector>

#include "velmora-kit/CommandLine.h"

namespace kitcli {

// The program's arguments as text for the parser, each kept as the system's bytes
// (FileNames.h); the program's name first.
QStringList ArgumentsOf(const std::vector<std::string>& arguments);

// Runs the command line (the program's name first); returns the exit status. What a command
// raises ends it with the engine's words for it; a write to standard output or standard
// error that failed ends it with status 1. Expects a Qt application without a window
// system of its own.
int RunVelmoraKit(const QStringList& arguments, Console& console);

// The program's own usage and help.
std::string ProgramUsage();
void PrintProgramHelp(std::ostream& out);

}  // namespace kitcli
