#pragma once
// A kit's 256 colours as the palette files image editors load: GIMP (.gpl) and JASC (.pal).

#include <string>

#include "platform/Bmp.h"

// kitName names the palette inside the file.
std::string GimpPaletteText(const std::string& kitName, const RGBQUAD (&palette)[PaletteEntries]);
std::string JascPaletteText(const std::string& kitName, const RGBQUAD (&palette)[PaletteEntries]);
