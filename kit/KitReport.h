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
#include "kit/Qfs.h"

// How reports name the compression ("QFS-compressed").
inline constexpr const char* CompressionName = "QFS";

// How a file holds its kit QFS-compressed: in what form, in how many bytes.
struct KitCompression {
  QfsForm Form;
  std::int64_t StoredSize = 0;
};

struct KitReport {
  std::int64_t Size = 0;  // of the kit, unpacked when the file is compressed
  std::optional<KitCompression> Compressed;
  std::string Problem;  // why an export cannot use the file; empty when it can
  FshDirectory Directory;
  std::optional<KitSlot> Misplaced;  // the first slot the directory does not put in place
  std::vector<RGBQUAD> KitRange;     // entries KitRangeStart to 255
  std::vector<std::pair<std::string, std::int64_t>> Outside;  // pixels below the kit range, by slot
};

// The report on a kit's bytes; problem is what the export's checks of the file said, and
// compressed how the file holds them when it is QFS-compressed.
KitReport InspectKit(const std::vector<std::uint8_t>& kit, std::string problem,
                     std::optional<KitCompression> compressed = std::nullopt);

// The size of the file: the kit's, or that of its compressed bytes.
std::int64_t StoredSize(const KitReport& report);

// "#rrggbb"
std::string HexColour(const RGBQUAD& colour);
