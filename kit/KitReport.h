#pragma once
// What a kit file holds, as velmora-kit info and the page report it: read only, never
// written.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/Fsh.h"
#include "kit/FshDirectory.h"

struct KitReport {
  std::int64_t Size = 0;
  std::string Problem;  // why an export cannot use the file; empty when it can
  FshDirectory Directory;
  std::optional<KitSlot> Misplaced;  // the first slot the directory does not put in place
  std::vector<RGBQUAD> KitRange;     // entries KitRangeStart to 255
  std::vector<std::pair<std::string, std::int64_t>> Outside;  // pixels below the kit range, by slot
};

// The report on a kit file's bytes; problem is what the export's checks of the file said.
KitReport InspectKit(const std::vector<std::uint8_t>& kit, std::string problem);

// "#rrggbb"
std::string HexColour(const RGBQUAD& colour);
