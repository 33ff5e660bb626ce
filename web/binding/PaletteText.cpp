#include "PaletteText.h"

#include <cstdio>
#include <sstream>

#include "JsBytes.h"
#include "image/KitRange.h"
#include "kit/Fsh.h"

namespace {

constexpr int GimpColumns = 16;

std::string BaseName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string GimpPalette(const std::string& kitName, const RGBQUAD (&palette)[PaletteEntries]) {
  std::ostringstream out;
  out << "GIMP Palette\nName: " << kitName << "\nColumns: " << GimpColumns << "\n";
  out << "# The 256 colours of " << kitName << ", written by velmora-kit.\n";
  out << "# Entries " << KitRangeStart << " to " << PaletteEntries - 1 << " are the kit range: the kit's own colours.\n";
  for (int i = 0; i < PaletteEntries; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%3d %3d %3d\t%s %d\n", palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue,
                  i >= KitRangeStart ? "kit range" : "entry", i);
    out << line;
  }
  return out.str();
}

// A JASC file has no place for comments: the note follows the 256 colours, where readers
// stop reading.
std::string JascPalette(const std::string& kitName, const RGBQUAD (&palette)[PaletteEntries]) {
  std::ostringstream out;
  out << "JASC-PAL\r\n0100\r\n" << PaletteEntries << "\r\n";
  for (const RGBQUAD& e : palette) out << int(e.rgbRed) << ' ' << int(e.rgbGreen) << ' ' << int(e.rgbBlue) << "\r\n";
  out << "# The 256 colours of " << kitName << ", written by velmora-kit; entries " << KitRangeStart << " to "
      << PaletteEntries - 1 << " (the last " << KitRangeEntries << ") are the kit range: the kit's own colours.\r\n";
  return out.str();
}

}  // namespace

std::string PaletteText(const std::string& kitName, const emscripten::val& kitBytes, const std::string& format) {
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(FromJs(kitBytes), palette);
  const std::string name = BaseName(kitName);
  return format == "pal" ? JascPalette(name, palette) : GimpPalette(name, palette);
}
