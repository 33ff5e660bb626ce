/*
 * Turns RGB pixels, top row first, into an 8-bit image with its headers, palette and bottom-up
 * rows. FewColours picks the path: distinct colours that fit in maxColours become the palette
 * themselves, and each pixel finds its exact entry by binary search. Otherwise QuantisePixels
 * makes the palette, and the pixels are either dithered towards it or each given the nearest
 * entry, row by row in parallel parts.
 */
#include "image/ConvertToEightBit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "image/Dither.h"
#include "image/PixelParts.h"
#include "image/Quantise.h"

namespace {

using Rgb = std::uint32_t;  // red << 16 | green << 8 | blue

Rgb At(const std::uint8_t* rgb, std::size_t pixel, std::size_t pixelBytes) {
  const std::uint8_t* p = rgb + pixelBytes * pixel;
  return Rgb(p[0]) << 16 | Rgb(p[1]) << 8 | p[2];
}

// RGBQUAD starts with blue, the low byte here: 0x112233 gives blue 0x33, green 0x22, red 0x11.
RGBQUAD Entry(Rgb colour) {
  return RGBQUAD{std::uint8_t(colour), std::uint8_t(colour >> 8), std::uint8_t(colour >> 16), 0};
}

// The distinct colours, when there are no more than limit (at most a palette's 256).
bool FewColours(const std::uint8_t* rgb, std::size_t pixels, std::size_t pixelBytes, std::size_t limit,
                std::vector<Rgb>& colours) {
  constexpr std::size_t Slots = 1024;  // a set of at most 257 colours stays sparse
  // No pixel can equal this mark, since At leaves the top byte zero.
  constexpr Rgb Empty = 0xFFFFFFFF;
  std::array<Rgb, Slots> set;
  set.fill(Empty);
  Rgb last = Empty;
  for (std::size_t i = 0; i < pixels; ++i) {
    const Rgb colour = At(rgb, i, pixelBytes);
    if (colour == last) continue;
    last = colour;
    std::size_t slot = (colour * 2654435761u) % Slots;
    while (set[slot] != Empty && set[slot] != colour) slot = (slot + 1) % Slots;
    if (set[slot] == colour) continue;
    // Tested only for a colour not yet in the set, so repeats after the limit is reached do no
    // harm; the first colour beyond it ends the scan.
    if (colours.size() == limit) return false;
    set[slot] = colour;
    colours.push_back(colour);
  }
  // The caller's binary search needs this order, and a colour's place in it becomes its palette
  // index.
  std::sort(colours.begin(), colours.end());
  return true;
}

}  // namespace

void ConvertToEightBit(GBitmap& image, const std::uint8_t* rgb, std::int32_t width, std::int32_t height,
                       int maxColours, bool dither, int pixelBytes) {
  const std::size_t step = pixelBytes == 4 ? 4 : 3;
  // More than 256 entries would not fit a one-byte pixel value.
  maxColours = std::clamp(maxColours, 1, PaletteEntries);
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  const std::uint32_t rowBytes = std::uint32_t(width) + RowFill(std::uint32_t(width));
  const std::uint32_t imageBytes = rowBytes * std::uint32_t(height);
  image.FileHeader = {BmpSignature, PixelOffset + imageBytes, 0, 0, PixelOffset};
  image.InfoHeader = {InfoHeaderBytes, width, height, 1, 8, BI_RGB, imageBytes, 0, 0, PaletteEntries, 0};
  std::memset(image.Palette, 0, PaletteBytes);
  image.Pixels = std::make_unique<std::uint8_t[]>(imageBytes);
  std::memset(image.Pixels.get(), 0, imageBytes);
  // The top row is the last in the file.
  const auto row = [&](std::int32_t y) { return image.Pixels.get() + std::size_t(height - 1 - y) * rowBytes; };

  std::vector<Rgb> colours;
  if (FewColours(rgb, pixels, step, std::size_t(maxColours), colours)) {
    for (std::size_t i = 0; i < colours.size(); ++i) image.Palette[i] = Entry(colours[i]);
    for (std::int32_t y = 0; y < height; ++y) {
      std::uint8_t* out = row(y);
      for (std::int32_t x = 0; x < width; ++x) {
        const Rgb colour = At(rgb, std::size_t(y) * std::size_t(width) + std::size_t(x), step);
        // Each colour is in the list, so the lower bound is the colour itself, at index 255 at
        // most.
        out[x] = std::uint8_t(std::lower_bound(colours.begin(), colours.end(), colour) - colours.begin());
      }
    }
    return;
  }

  const std::vector<PackedRgb> palette = QuantisePixels(rgb, pixels, maxColours, int(step));
  for (std::size_t i = 0; i < palette.size(); ++i) image.Palette[i] = Entry(palette[i]);
  if (dither) {
    std::vector<std::uint8_t> packed;  // the ditherer takes three bytes a pixel
    if (step != 3) {
      packed.resize(pixels * 3);
      for (std::size_t i = 0; i < pixels; ++i) std::memcpy(&packed[3 * i], rgb + step * i, 3);
    }
    const std::uint8_t* from = step == 3 ? rgb : packed.data();
    // The ditherer leaves no gap between rows, so it can write straight into the image only when
    // the rows have no fill.
    if (rowBytes == std::uint32_t(width)) {
      // Rows without fill: dithered where they end, top row first, then turned over.
      DitherRgbPixels(from, width, height, palette, image.Pixels.get());
      // Swapping half the rows turns the picture over: with height 5, rows 0 and 4 then 1 and 3
      // change places, and the middle one stays.
      for (std::int32_t y = 0; y < height / 2; ++y)
        std::swap_ranges(row(y), row(y) + width, row(height - 1 - y));
      return;
    }
    // With fill, the indices go to a buffer of their own and are copied row by row, which leaves
    // the fill bytes zero.
    std::vector<std::uint8_t> indices(pixels);
    DitherRgbPixels(from, width, height, palette, indices.data());
    for (std::int32_t y = 0; y < height; ++y)
      std::memcpy(row(y), indices.data() + std::size_t(y) * std::size_t(width), std::size_t(width));
    return;
  }
  // Each pixel on its own, so the rows can be taken in parts on several cores.
  const NearestColour nearest(palette);
  // Parts cover separate rows and share only the const lookup, so no two write the same byte.
  WalkInParts(std::size_t(height), PixelPartsFor(pixels), [&](int, std::size_t begin, std::size_t end) {
    for (std::size_t y = begin; y < end; ++y) {
      std::uint8_t* out = row(std::int32_t(y));
      const std::uint8_t* in = rgb + step * y * std::size_t(width);
      // Matches no 24-bit colour, so the first pixel of each row is looked up and no row depends
      // on the one before.
      Rgb last = Rgb(-1);
      std::uint8_t index = 0;
      for (std::int32_t x = 0; x < width; ++x, in += step) {
        // Art repeats a colour along a row: looked up once a run.
        const Rgb colour = Rgb(in[0]) << 16 | Rgb(in[1]) << 8 | in[2];
        if (colour != last) {
          index = std::uint8_t(nearest.Index(in[0], in[1], in[2]));
          last = colour;
        }
        out[x] = index;
      }
    }
  });
}

void ConvertToEightBit(GBitmap& image, const std::uint8_t* rgb, std::int32_t width, std::int32_t height) {
  ConvertToEightBit(image, rgb, width, height, PaletteEntries, false, 3);
}
