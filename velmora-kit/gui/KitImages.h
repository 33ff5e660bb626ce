#pragma once
// A kit's images for Qt's writers and painter: each slot as an indexed image with the kit's
// palette, and the sheet of them all.

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/Fsh.h"

namespace kitgui {

// The slot, top row first, its pixel values the slot's bytes, its colour table the kit's
// whole palette.
QImage SlotImage(const std::vector<std::uint8_t>& kit, const KitSlot& slot);

// The sheet as velmora-kit show draws it (kit/Sheet).
QImage DrawSheet(const std::string& title, const std::vector<std::uint8_t>& kit, int zoom);

// An image as PNG bytes.
std::vector<std::uint8_t> PngBytes(const QImage& image);

// An image as a file of format, by Qt's writer for it; false with the writer's reason.
bool PictureBytes(const QImage& image, const std::string& format, std::vector<std::uint8_t>& bytes, std::string& why);

// The formats Qt's writers take, by file extension.
std::vector<std::string> WritableFormats();

}  // namespace kitgui
