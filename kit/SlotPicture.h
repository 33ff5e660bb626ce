#pragma once
// One slot of a kit as a picture of its own: 8 bits per pixel, the kit's whole palette as
// its colour table, the slot's bytes as its pixel values.

#include <cstdint>
#include <vector>

#include "kit/Fsh.h"

// A BMP file of the common layout that the window reads as it stands: 40-byte header,
// 256 colours with the fourth byte 0, pixels at 1078, bottom row first with row fill.
std::vector<std::uint8_t> SlotBmp(const std::vector<std::uint8_t>& kit, const KitSlot& slot);
