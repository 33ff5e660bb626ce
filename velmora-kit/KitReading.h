#pragma once
// Reading a kit file whole for the commands that only look at it.

#include <QColor>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "velmora-kit/CommandLine.h"

namespace kitcli {

// Reads the kit file; when it cannot be read, or is too short or of another kind to hold
// the images, reports why and returns false.
bool ReadKitToLookAt(const std::string& file, std::vector<std::uint8_t>& kit, Console& console);

// The 256 colours of the kit palette, the fourth byte left out.
std::vector<QRgb> KitColours(const std::vector<std::uint8_t>& kit);

// "#rrggbb"
std::string HexColour(QRgb colour);

}  // namespace kitcli
