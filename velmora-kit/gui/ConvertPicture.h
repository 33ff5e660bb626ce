#pragma once
// --convert: a picture of a kind the engine does not decode itself, read by Qt, as the 8-bit
// BMP picture the export takes.

#include <cstdint>
#include <string>
#include <vector>

#include "kit/SmoothExport.h"

namespace kitgui {

// Reads the picture from its bytes (name is for messages) into its true colours, as the
// export scales them smoothly. False, with the reason in the user's words, when it cannot.
bool DecodeTrueColour(const std::vector<std::uint8_t>& picture, const std::string& name, TrueColourArt& art,
                      std::string& why);

// Reads the picture from its bytes (name is for messages) and turns it into an 8-bit BMP
// file of at most maxColours colours, dithered when asked (ConvertToEightBit), with the
// number of colours it kept. False, with the reason in the user's words, when it cannot.
bool ConvertPicture(const std::vector<std::uint8_t>& picture, const std::string& name, int maxColours, bool dither,
                    std::vector<std::uint8_t>& bmp, int& colours, std::string& why);

}  // namespace kitgui
