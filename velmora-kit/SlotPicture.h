#pragma once
// One slot of a kit as a picture of its own: 8 bits per pixel, the kit's whole palette as
// its colour table, the slot's bytes as its pixel values.

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

#include "kit/Fsh.h"

namespace kitcli {

// A BMP file of the common layout that the window reads as it stands: 40-byte header,
// 256 colours with the fourth byte 0, pixels at 1078, bottom row first with row fill.
QByteArray SlotBmp(const std::vector<std::uint8_t>& kit, const KitSlot& slot);

// The same as an indexed image, top row first, for Qt's writers and painter.
QImage SlotImage(const std::vector<std::uint8_t>& kit, const KitSlot& slot);

}  // namespace kitcli
