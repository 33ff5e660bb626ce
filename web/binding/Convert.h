#pragma once
// A picture that is not an 8-bit BMP, as velmora-kit export --convert takes it: decoded by
// the engine (by the browser only for a kind the engine does not read), turned into an 8-bit
// picture, and written as the BMP file that the export then loads. A picture whose own colours the export uses gets at most OwnPaletteColours of
// them, as velmora-kit converts it for that; any other at most 256.

#include <emscripten/val.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/BmpDecode.h"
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

// The browser's decoding (RGBA, top row first) as a decoded picture; none when its size
// does not fit the pixels or is too large to convert, with the refusal in refusal.
std::optional<DecodedPicture> BrowserPicture(const std::string& name, std::vector<std::uint8_t>&& rgba, int width,
                                             int height, Outcome& refusal);

// The engine's decoding of a picture file, when it reads the file's kind: the picture, or a
// refusal. None for a kind it leaves to the browser.
struct EngineDecoding {
  std::optional<DecodedPicture> Picture;
  Outcome Refusal;
};
std::optional<EngineDecoding> DecodeInEngine(const std::string& name, const std::vector<std::uint8_t>& bytes);

// The BMP file of the picture converted for the form (ConvertedBmpFile).
std::vector<std::uint8_t> ConvertedBmp(const DecodedPicture& picture, const ConvertedForm& form);
