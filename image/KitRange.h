#pragma once
// The part of a kit palette that belongs to the kit: entries KitRangeStart to 255.

#include "image/BmpTypes.h"
#include "kit/Fsh.h"

inline constexpr int KitRangeEntries = PaletteEntries - KitRangeStart;  // 64
