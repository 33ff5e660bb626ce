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
#include "image/Progress.h"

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

// The shapes the seeded comparisons run on: from no pixels and one pixel through the goal
// of 64 colours to every value in use, and lattice pictures of a hundred passes or more.
const std::vector<PictureShape>& SeededShapes();
// The picture of a shape for one seed; the same for every test that asks.
void SeededPicture(GBitmap& image, const PictureShape& shape, int seed);

// Counts the passes a reduction reports through Progress().
struct PassCounter {
  PassProgress Progress();
  int passes = 0;
  std::function<void()> onPass;  // runs at each pass, after the count goes up
};

// What an operation left of a picture, and the colour table at each pass it reported.
struct OperationResult {
  std::vector<std::uint8_t> palette;
  std::vector<std::uint8_t> pixels;
  std::vector<std::vector<std::uint8_t>> paletteAtDispatch;
};

// Runs operation on a copy of original; one without progress reports no pass.
OperationResult RunOnCopy(const GBitmap& original,
                          const std::function<void(GBitmap&, const PassProgress&)>& operation);
OperationResult RunOnCopy(const GBitmap& original, const std::function<void(GBitmap&)>& operation);

}  // namespace palettetest
