#pragma once
// velmora-kit: look inside kits, take their pictures out and export in batches, on the
// window's own steps.

#include <QStringList>

#include <ostream>

namespace kitcli {

// Runs the command line (the program's name first); returns the exit status. Expects a Qt
// application without a window system of its own.
int RunVelmoraKit(const QStringList& arguments, std::ostream& out, std::ostream& err);

}  // namespace kitcli
