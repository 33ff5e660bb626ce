#pragma once
// A picture that is not an 8-bit BMP, as velmora-kit export --convert takes it: decoded by
// the browser, turned into an 8-bit picture, and written as the BMP file that the export
// then loads. A picture whose own colours the export uses gets at most OwnPaletteColours of
// them, as velmora-kit converts it for that; any other at most 256.

#include <emscripten/val.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/KitExport.h"

// The most colours a converted picture gets for an export with the palette source.
int ConvertedColours(PaletteSource source);

// The BMP file for the picture (RGBA, top row first; alpha dropped), or none with the
// refusal in refusal.
std::optional<std::vector<std::uint8_t>> ConvertedBmp(const std::string& name, const std::vector<std::uint8_t>& rgba,
                                                      int width, int height, int maxColours, std::string& refusal);
