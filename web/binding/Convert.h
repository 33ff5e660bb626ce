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

#include "image/ColourChoices.h"
#include "kit/KitExport.h"

// How a picture is converted for an export with the palette source: with at most Colours
// colours, dithered as it converts when its own colours are used and dithering is asked for
// (one matched to the kit's colours is dithered by the export's step).
struct ConvertedForm {
  int Colours = PaletteEntries;
  bool Dither = false;
  bool operator==(const ConvertedForm&) const = default;
};
ConvertedForm ConvertedFormFor(PaletteSource source, const ColourChoices& choices);

// velmora-kit's words for a picture too large to convert.
std::string TooLargeToConvert(const std::string& name, int width, int height);

// The BMP file for the picture (RGBA, top row first; alpha dropped), or none with the
// refusal in refusal.
std::optional<std::vector<std::uint8_t>> ConvertedBmp(const std::string& name, const std::vector<std::uint8_t>& rgba,
                                                      int width, int height, const ConvertedForm& form,
                                                      std::string& refusal);
