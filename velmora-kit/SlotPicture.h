#pragma once
// One slot of a kit as a picture of its own: 8 bits per pixel, the kit's whole palette as
// its colour table, the slot's bytes as its pixel values.

#include <QImage>

#include <cstdint>
#include <vector>

#include "kit/Fsh.h"

namespace kitcli {

// The slot as an indexed image, top row first, for Qt's writers and painter (kit/SlotPicture
// gives it as a BMP file).
QImage SlotImage(const std::vector<std::uint8_t>& kit, const KitSlot& slot);

}  // namespace kitcli
