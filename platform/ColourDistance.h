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
constexpr std::int32_t ColourDistance(std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t red2,
                                      std::int32_t green2, std::int32_t blue2) {
  const std::int32_t dr = red - red2, dg = green - green2, db = blue - blue2;
  return dr * dr + dg * dg + db * db;
}
constexpr std::int32_t ColourDistance(PackedRgb a, PackedRgb b) {
  return ColourDistance(RedOf(a), GreenOf(a), BlueOf(a), RedOf(b), GreenOf(b), BlueOf(b));
}
