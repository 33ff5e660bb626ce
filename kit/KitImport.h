#pragma once
// Pictures back into a kit's slots exactly as they are: the edited images of an extract,
// each into the slot of its size, no scaling.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/GBitmap.h"
#include "kit/Fsh.h"
#include "platform/Outcome.h"

// The slot whose size the picture has; none when no slot has it.
std::optional<KitSlot> SlotOfSize(int width, int height);
// "100 x 100, 50 x 50, ... 16 x 12": the sizes there are, for a refusal.
std::string SlotSizes();

// Whether the picture's table holds 256 colours that are the kit's palette, entry for entry
// (red, green and blue): then its values are the kit's own and go in as they are.
bool HasKitPalette(const GBitmap& picture, const std::vector<std::uint8_t>& kit);

// The bytes the 8-bit picture, which holds all its rows and has slot's size, puts into slot,
// top row first: its values as they are when it has the kit's palette; otherwise each colour
// matched to the nearest of the kit range, as "Existing FSH Palette" matches it, a value past
// its table's colours as black.
KitRange ImportRange(const GBitmap& picture, const KitSlot& slot, const std::vector<std::uint8_t>& kit);

// The two smaller levels of slot's image rendered from the picture's bytes for slot (level 0),
// as an export renders them.
std::vector<KitRange> SmallerLevels(const KitRange& levelZero, const KitSlot& slot);
