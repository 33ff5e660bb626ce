#include "kit/PaletteFiles.h"

#include <cstdio>
#include <sstream>

#include "image/KitRange.h"

namespace {

constexpr int GimpColumns = 16;

bool InKitRange(int entry) { return entry >= KitRangeStart; }

}  // namespace

std::string GimpPaletteText(const std::string& kitName, const RGBQUAD (&palette)[PaletteEntries]) {
  std::ostringstream out;
  out << "GIMP Palette\nName: " << kitName << "\nColumns: " << GimpColumns << "\n";
  out << "# The 256 colours of " << kitName << ", written by velmora-kit.\n";
  out << "# Entries " << KitRangeStart << " to " << PaletteEntries - 1 << " are the kit range: the kit's own colours.\n";
  for (int i = 0; i < PaletteEntries; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%3d %3d %3d\t%s %d\n", palette[i].rgbRed, palette[i].rgbGreen,
                  palette[i].rgbBlue, InKitRange(i) ? "kit range" : "entry", i);
    out << line;
  }
  return out.str();
}

// A JASC file has no place for comments, and readers that take every line after the
// header as a colour would take a note after the 256 colours for one more: it holds the
// colours alone.
std::string JascPaletteText(const std::string&, const RGBQUAD (&palette)[PaletteEntries]) {
  std::ostringstream out;
  out << "JASC-PAL\r\n0100\r\n" << PaletteEntries << "\r\n";
  for (const RGBQUAD& colour : palette)
    out << int(colour.rgbRed) << ' ' << int(colour.rgbGreen) << ' ' << int(colour.rgbBlue) << "\r\n";
  return out.str();
}
