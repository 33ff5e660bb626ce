#pragma once
// A kit's 256 colours as the palette files image editors load and write: GIMP (.gpl) and
// JASC (.pal); and the kit range set from such a file.

#include <cstdint>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "platform/Bmp.h"
#include "platform/Outcome.h"

// kitName names the palette inside the file.
std::string GimpPaletteText(const std::string& kitName, const RGBQUAD (&palette)[PaletteEntries]);
std::string JascPaletteText(const std::string& kitName, const RGBQUAD (&palette)[PaletteEntries]);

// A palette file of 256 colours, with a name on every line, is some kilobytes: one longer
// than this is refused before it is read.
inline constexpr std::int64_t MaxPaletteFileBytes = std::int64_t(1) << 20;

// The colours of a GIMP or JASC palette file, in order (the fourth byte 0); refused, saying
// where, for text that is neither, that holds a line that is no colour, or more colours
// than a palette has (counted as they are read, before the rest is looked at).
Outcome ReadPaletteText(const std::string& text, std::vector<RGBQUAD>& colours);

// The kit range's colours from a palette of 256 colours (its entries 192 to 255) or of 64
// (taken in order); refused, naming the count, for any other.
Outcome KitRangeColours(const std::vector<RGBQUAD>& colours, std::vector<RGBQUAD>& range);

// The write that gives the kit's entries from KitRangeStart on the colours of range (as
// many as it holds), keeping each entry's fourth byte as the kit has it.
KitRange KitRangeWrite(const std::vector<std::uint8_t>& kit, const std::vector<RGBQUAD>& range,
                       int firstEntry = KitRangeStart);
