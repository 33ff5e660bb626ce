#pragma once
// A colour as one number, and the one measure of how far apart two colours are: every
// nearest-colour search of the engine and of the canvas compares by it.

#include <cstdint>

using PackedRgb = std::uint32_t;  // red << 16 | green << 8 | blue

constexpr PackedRgb PackRgb(int red, int green, int blue) {
  return PackedRgb(red) << 16 | PackedRgb(green) << 8 | PackedRgb(blue);
}
constexpr int RedOf(PackedRgb colour) { return int(colour >> 16 & 0xFF); }
constexpr int GreenOf(PackedRgb colour) { return int(colour >> 8 & 0xFF); }
constexpr int BlueOf(PackedRgb colour) { return int(colour & 0xFF); }

// Squared distance in red, green and blue: 0 to 195075.
constexpr std::int32_t ColourDistance(PackedRgb a, PackedRgb b) {
  const std::int32_t red = RedOf(a) - RedOf(b), green = GreenOf(a) - GreenOf(b), blue = BlueOf(a) - BlueOf(b);
  return red * red + green * green + blue * blue;
}
