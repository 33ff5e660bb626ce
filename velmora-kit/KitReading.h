#pragma once
// Reading a kit file whole for the commands that only look at it.

#include <cstdint>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "kit/KitFile.h"
#include "velmora-kit/CommandLine.h"

namespace kitcli {

// Opens the kit to look at it (beside other readers, after any writer), telling a stopped
// export put back on standard error; when it cannot be read, reports why and returns false.
bool OpenKitToLookAt(const std::string& file, KitFile& kit, Console& console);

// The same, for the commands that show the images: the file must also be long enough and
// of the kind to hold them.
bool ReadKitToLookAt(const std::string& file, KitFile& kit, Console& console);

}  // namespace kitcli
