#include "PaletteText.h"

#include "StoredKit.h"
#include "kit/Fsh.h"
#include "kit/PaletteFiles.h"

namespace {

// The name without its last extension, as velmora-kit names the palette after the kit.
std::string BaseName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

std::string PaletteText(const std::string& kitName, const emscripten::val& kitBytes, const std::string& format) {
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(KitOfStored(kitBytes).Bytes, palette);
  const std::string name = BaseName(kitName);
  return format == "pal" ? JascPaletteText(name, palette) : GimpPaletteText(name, palette);
}
