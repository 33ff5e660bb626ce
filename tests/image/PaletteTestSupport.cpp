/*
 * Builds 8-bit pictures in memory and runs palette operations on private copies of them, so that
 * results can be compared as plain byte vectors. Every pixel buffer is set through SetPixels,
 * which keeps biSizeImage equal to the buffer length that PixelsOf later reads back. A seeded
 * picture depends on its shape and seed alone, so two operations given the same original start
 * from identical bytes. RunOnCopy then takes a snapshot of the palette at each reported pass and
 * of palette and pixels at the end.
 */
#include "tests/image/PaletteTestSupport.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace palettetest {

void SetPixels(GBitmap& image, const std::vector<std::uint8_t>& pixels) {
  image.InfoHeader.biSizeImage = static_cast<std::uint32_t>(pixels.size());
  // At least one byte is allocated, so an empty picture still has a buffer and differs from one
  // whose Pixels is null.
  image.Pixels.reset(new std::uint8_t[pixels.size() ? pixels.size() : 1]);
  std::copy(pixels.begin(), pixels.end(), image.Pixels.get());
}

void MakePicture(GBitmap& image, const std::vector<RGBQUAD>& colours,
                 const std::vector<std::uint8_t>& pixels) {
  std::memset(image.Palette, 0, PaletteBytes);
  std::copy(colours.begin(), colours.end(), image.Palette);
  image.InfoHeader.biBitCount = 8;
  // All bytes count as one row; a test that wants several rows sets width and height afterwards.
  image.InfoHeader.biWidth = static_cast<std::int32_t>(pixels.size());
  image.InfoHeader.biHeight = 1;
  SetPixels(image, pixels);
}

void CopyPicture(const GBitmap& from, GBitmap& to) {
  to.FileHeader = from.FileHeader;
  to.InfoHeader = from.InfoHeader;
  std::memcpy(to.Palette, from.Palette, PaletteBytes);
  // Dropped before the source is read, so from and to must be different objects. A source without
  // pixels leaves none here, though its biSizeImage has been copied.
  to.Pixels.reset();
  if (from.Pixels) SetPixels(to, PixelsOf(from));
}

std::vector<std::uint8_t> PixelsOf(const GBitmap& image) {
  if (!image.Pixels) return {};
  return {image.Pixels.get(), image.Pixels.get() + image.InfoHeader.biSizeImage};
}

std::vector<std::uint8_t> PaletteOf(const GBitmap& image) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.Palette);
  return {bytes, bytes + PaletteBytes};
}

void RandomPicture(GBitmap& image, const PictureShape& shape, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  // Five levels a channel, about 64 apart, each moved by a step or two.
  const auto channel = [&]() -> std::uint8_t {
    if (!shape.lattice) return static_cast<std::uint8_t>(byte(random));
    // For example, a level of 3 gives 3 * 255 / 4 = 191, moved to between 189 and 193; the clamp
    // holds levels 0 and 4 inside a byte.
    return static_cast<std::uint8_t>(std::clamp(byte(random) % 5 * 255 / 4 + byte(random) % 5 - 2, 0, 255));
  };
  for (RGBQUAD& entry : image.Palette) {
    // Drawn in separate declarations because the evaluation order of function arguments is
    // unspecified, and the order decides which channel gets which number.
    const std::uint8_t red = channel(), green = channel(), blue = channel();
    entry = Rgb(red, green, blue, static_cast<std::uint8_t>(byte(random)));
  }

  // The values in use: 255 first when it must be among them, then a random choice.
  std::vector<std::uint8_t> values(PaletteEntries);
  std::iota(values.begin(), values.end(), std::uint8_t{0});
  std::shuffle(values.begin(), values.end(), random);
  if (shape.uses255) {
    // At the front, 255 survives the cut to shape.colours below.
    std::iter_swap(values.begin(), std::find(values.begin(), values.end(), 255));
  } else {
    values.erase(std::find(values.begin(), values.end(), 255));
  }
  // The minimum keeps resize from growing the list, which would append zeros as repeated values.
  values.resize(std::min<std::size_t>(values.size(), static_cast<std::size_t>(shape.colours)));

  std::uniform_int_distribution<std::size_t> pick(0, values.empty() ? 0 : values.size() - 1);
  // One round per six values: 40 values get 6 rounds, fewer than 6 get none. Picks may coincide,
  // so fewer entries may change.
  for (std::size_t n = 0; n < values.size() / 6; ++n) {
    if (shape.duplicates) image.Palette[values[pick(random)]] = image.Palette[values[pick(random)]];
    if (shape.blacks)
      image.Palette[values[pick(random)]] = Rgb(0, 0, 0, static_cast<std::uint8_t>(byte(random) % 2));
  }

  // Uneven weights, so some colours cover large shares and others a pixel or two.
  std::vector<double> weights(values.size());
  std::exponential_distribution<double> weight(1.0);
  // The product of two draws spreads the weights more widely than a single draw would.
  for (double& w : weights) w = weight(random) * weight(random);
  std::discrete_distribution<std::size_t> draw(weights.begin(), weights.end());

  const auto width = static_cast<std::uint32_t>(shape.width);
  const std::uint32_t stride = width + RowFill(width);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * shape.height, 0);
  for (std::size_t i = 0; i < pixels.size() && !values.empty(); ++i) {
    const bool fill = i % stride >= width;
    if (!fill || shape.randomFill) pixels[i] = values[draw(random)];
  }
  // Every chosen value appears at least once where there is room for it.
  for (std::size_t n = 0; n < values.size() && n < pixels.size(); ++n)
    pixels[(n * 7919) % pixels.size()] = values[n];

  // Must come before SetPixels, since clearing the header also clears biSizeImage.
  image.InfoHeader = BITMAPINFOHEADER{};
  image.InfoHeader.biSize = InfoHeaderBytes;
  image.InfoHeader.biWidth = shape.width;
  image.InfoHeader.biHeight = shape.height;
  image.InfoHeader.biPlanes = 1;
  image.InfoHeader.biBitCount = 8;
  SetPixels(image, pixels);
}

const std::vector<PictureShape>& SeededShapes() {
  static const std::vector<PictureShape> shapes = {
      // width, height, colours, duplicates, blacks, uses255, randomFill, lattice, name
      {0, 0, 0, false, false, false, false, false, "NoPixels"},
      {1, 1, 1, false, false, false, false, false, "OnePixel"},
      {5, 3, 3, false, false, false, false, false, "FewColoursWithFill"},
      {8, 8, 40, true, true, false, false, false, "BelowGoal"},
      {13, 7, 63, false, false, true, true, false, "SixtyThreeAnd255"},
      {12, 9, 64, false, true, false, false, false, "SixtyFour"},
      {16, 16, 256, false, false, true, false, false, "EveryValue"},
      {31, 17, 200, true, true, false, false, false, "DuplicatesAndBlacks"},
      {40, 30, 255, false, true, true, true, false, "ManyWithFill"},
      {64, 48, 256, true, false, true, false, false, "LargeEveryValue"},
      {3, 50, 100, true, false, false, true, false, "TallNarrow"},
      {91, 60, 256, false, true, true, true, false, "SeveralThousandPixels"},
      {40, 40, 120, false, false, false, false, true, "LatticeManyPasses"},
      {48, 32, 200, true, true, false, true, true, "LatticeDuplicatesAndBlacks"},
      {60, 20, 255, true, true, true, false, true, "LatticeEveryValue"},
  };
  return shapes;
}

void SeededPicture(GBitmap& image, const PictureShape& shape, int seed) {
  // A new engine per call makes the picture repeatable: seed 2 with 40 colours starts from 2040.
  std::mt19937 random(static_cast<std::mt19937::result_type>(seed * 1000 + shape.colours));
  RandomPicture(image, shape, random);
}

PassProgress PassCounter::Progress() {
  // The callable holds this, so the counter must outlive it.
  return [this] {
    ++passes;
    if (onPass) onPass();
  };
}

OperationResult RunOnCopy(const GBitmap& original,
                          const std::function<void(GBitmap&, const PassProgress&)>& operation) {
  GBitmap image;
  CopyPicture(original, image);
  OperationResult outcome;
  PassCounter counter;
  // Reads the copy while the operation is still running, so each entry shows the table as it stood
  // at that pass.
  counter.onPass = [&] { outcome.paletteAtDispatch.push_back(PaletteOf(image)); };
  operation(image, counter.Progress());
  outcome.palette = PaletteOf(image);
  outcome.pixels = PixelsOf(image);
  return outcome;
}

OperationResult RunOnCopy(const GBitmap& original, const std::function<void(GBitmap&)>& operation) {
  // The two-parameter lambda selects the other overload; progress is ignored, so paletteAtDispatch
  // stays empty.
  return RunOnCopy(original, [&](GBitmap& image, const PassProgress&) { operation(image); });
}

}  // namespace palettetest
