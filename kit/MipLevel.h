#pragma once
// Renders one slot of the kit file from the processed picture.

#include <cstdint>
#include <vector>

#include "image/GBitmap.h"
#include "kit/Fsh.h"

// The picture's index bytes scaled to width x height, top row first and without row fill,
// by the window's drawing of one 8-bit bitmap onto another of its colour table: each pixel
// copies the source pixel under its centre, rows and columns dropped or repeated, never
// blended. The record's rows must be whole (WrittenPictureRefusal None).
std::vector<std::uint8_t> ScaledIndices(const GBitmap& image, std::uint32_t width, std::uint32_t height);

// The bytes of the slot of width x height at offset: the picture scaled to it.
KitRange RenderMipLevel(const GBitmap& image, std::uint32_t width, std::uint32_t height, std::int32_t offset);
