#pragma once
// Renders one slot of the kit file from the preview.

#include <cstdint>

class TForm1;

// Scales the whole preview to width x height with its own colour table (nearest-neighbour,
// no blending) and writes the colour indices into the kit file at offset, top row first and
// without row fill. Returns false when the kit file could not be written.
bool RenderMipLevel(TForm1& Form, std::uint32_t width, std::uint32_t height, std::int32_t offset);
