#pragma once
// Renders one slot of the kit file from the preview.

#include <cstdint>

#include "kit/Fsh.h"
#include "platform/Graphics.h"

// Scales the whole preview to width x height with its own colour table (nearest-neighbour,
// no blending) and gives the kit writer's call that puts the colour indices into the kit
// file at offset, top row first and without row fill.
KitImageWrite RenderMipLevel(const TBitmap& preview, std::uint32_t width, std::uint32_t height,
                             std::int32_t offset);
