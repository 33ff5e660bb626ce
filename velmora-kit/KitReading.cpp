#include "velmora-kit/KitReading.h"

#include <cstdio>

#include "kit/KitExport.h"
#include "platform/FileStream.h"

namespace kitcli {

bool ReadKitToLookAt(const std::string& file, std::vector<std::uint8_t>& kit, Console& console) {
  std::string reason;
  if (!ReadWholeFile(file, kit, KitFileMaxSize, reason)) {
    Fail(console, file, "Cannot read " + file + ": " + reason + ".");
    return false;
  }
  if (const std::string problem = KitBytesProblem(kit); !problem.empty()) {
    Fail(console, file, KitRefusalText(file, problem));
    return false;
  }
  return true;
}

std::vector<QRgb> KitColours(const std::vector<std::uint8_t>& kit) {
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(kit, palette);
  std::vector<QRgb> colours;
  for (const RGBQUAD& entry : palette) colours.push_back(qRgb(entry.rgbRed, entry.rgbGreen, entry.rgbBlue));
  return colours;
}

std::string HexColour(QRgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", qRed(colour), qGreen(colour), qBlue(colour));
  return text;
}

}  // namespace kitcli
