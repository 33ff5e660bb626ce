#pragma once
// Reading a kit file whole for the commands that only look at it; "-" reads it from
// standard input.

#include <QString>

#include <string>

#include "kit/KitFile.h"
#include "velmora-kit/CommandLine.h"

namespace kitcli {

// How messages and outputs name the kit: its name, or "standard input" for "-".
std::string KitShown(const QString& kit);

// Opens the kit to look at it (beside other readers, after any writer), telling a stopped
// export put back on standard error; when it cannot be read, reports why and returns the
// reason.
Outcome OpenKitToLookAt(const QString& name, KitFile& kit, Console& console);

// The same, for the commands that show the images: the file must also be long enough and
// of the kind to hold them.
bool ReadKitToLookAt(const QString& name, KitFile& kit, Console& console);

}  // namespace kitcli
