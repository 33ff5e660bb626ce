#pragma once
// Colour arithmetic shared by the palette operations: squared distance and brightness of
// colour-table entries. The fourth byte never takes part.

#include <cstdint>

#include "platform/Bmp.h"

// More than any distance, so the first candidate of a nearest-colour search always wins.
inline constexpr std::int32_t SearchStartDistance = 16581375;  // 255 cubed

constexpr std::int32_t ColourDistance(const RGBQUAD& a, const RGBQUAD& b) {
  const std::int32_t red = std::int32_t{a.rgbRed} - b.rgbRed;
  const std::int32_t green = std::int32_t{a.rgbGreen} - b.rgbGreen;
  const std::int32_t blue = std::int32_t{a.rgbBlue} - b.rgbBlue;
  return red * red + green * green + blue * blue;
}

constexpr std::int32_t Brightness(const RGBQUAD& a) {
  return std::int32_t{a.rgbRed} * a.rgbRed + std::int32_t{a.rgbGreen} * a.rgbGreen +
         std::int32_t{a.rgbBlue} * a.rgbBlue;
}
