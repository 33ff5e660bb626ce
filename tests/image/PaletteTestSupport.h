#pragma once
// Pictures for the palette tests, built in memory: hand-made ones from a colour list and
// pixel values, seeded random ones of a given shape, and what a test compares of them.

#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "image/GBitmap.h"
#include "platform/Seams.h"

namespace palettetest {

constexpr RGBQUAD Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                      std::uint8_t reserved = 0) {
  return RGBQUAD{blue, green, red, reserved};
}

// Entries 0.. get the colours given, every other entry is all-zero; the pixels are taken
// as they stand (row fill included).
void MakePicture(GBitmap& image, const std::vector<RGBQUAD>& colours,
                 const std::vector<std::uint8_t>& pixels);
void SetPixels(GBitmap& image, const std::vector<std::uint8_t>& pixels);
void CopyPicture(const GBitmap& from, GBitmap& to);

std::vector<std::uint8_t> PixelsOf(const GBitmap& image);
std::vector<std::uint8_t> PaletteOf(const GBitmap& image);

struct PictureShape {
  std::int32_t width;
  std::int32_t height;
  int colours;        // distinct values in use, at most 256
  bool duplicates;    // some colours in use repeat others
  bool blacks;        // some colours in use are pure black
  bool uses255;       // value 255 is among the values in use
  bool randomFill;    // row fill bytes hold picture values rather than 0
  bool lattice;       // colours near the points of a coarse lattice: a hundred passes or more
  std::string name;
};

inline void PrintTo(const PictureShape& shape, std::ostream* out) { *out << shape.name; }

// A picture of width x height with row fill, a random colour table (unused entries hold
// leftovers too) and pixels drawn with uneven weights from the chosen values.
void RandomPicture(GBitmap& image, const PictureShape& shape, std::mt19937& random);

// Counts the dispatches of pending window messages while it lives.
class PassCounter {
public:
  PassCounter();
  ~PassCounter();
  PassCounter(const PassCounter&) = delete;
  PassCounter& operator=(const PassCounter&) = delete;
  int passes = 0;
  std::function<void()> onPass;  // runs at each dispatch, after the count goes up

private:
  ProcessMessagesHandler previous_;
};

}  // namespace palettetest
