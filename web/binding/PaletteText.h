#pragma once
// The kit's 256 colours as the palette files velmora-kit palette writes.

#include <emscripten/val.h>

#include <string>

// format "gpl" (GIMP) or "pal" (JASC); kitName names the kit in the file, without its
// extension.
std::string PaletteText(const std::string& kitName, const emscripten::val& kitBytes, const std::string& format);
