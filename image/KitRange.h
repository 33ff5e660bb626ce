#pragma once
// A kit file's palette: where it lies in the file, and the part of it that belongs to the
// kit, entries KitRangeStart to 255, to which a picture is matched or into which its own
// colours are moved.

#include <cstdint>

#include "platform/Bmp.h"

// 256 entries of four bytes (blue, green, red, a fourth byte), as in a BMP colour table.
inline constexpr std::int32_t KitPaletteOffset = 10120;
inline constexpr std::int32_t KitPaletteBytes = PaletteBytes;

inline constexpr int KitRangeStart = 192;
inline constexpr int KitRangeEntries = PaletteEntries - KitRangeStart;  // 64
