#pragma once
// Colour arithmetic shared by the palette operations on colour-table entries: their colour
// as one number (measured by ColourDistance) and their brightness. The fourth byte never
// takes part.

#include <cstdint>

#include "platform/Bmp.h"
#include "platform/ColourDistance.h"

// More than any distance, so the first candidate of a nearest-colour search always wins.
inline constexpr std::int32_t SearchStartDistance = 16581375;  // 255 cubed

constexpr PackedRgb PackedOf(const RGBQUAD& entry) { return PackRgb(entry.rgbRed, entry.rgbGreen, entry.rgbBlue); }

constexpr std::int32_t Brightness(const RGBQUAD& a) {
  return std::int32_t{a.rgbRed} * a.rgbRed + std::int32_t{a.rgbGreen} * a.rgbGreen +
         std::int32_t{a.rgbBlue} * a.rgbBlue;
}
