#include "image/Dither.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "image/LocalContrast.h"

namespace {

constexpr int Channels = 3;

// How far each palette colour is from the nearest other colour of the palette, rounded up;
// 0 for a palette of one colour.
std::vector<std::int32_t> Spacing(std::span<const PackedRgb> palette) {
  std::vector<std::int32_t> spacing(palette.size(), 0);
  for (std::size_t k = 0; k < palette.size(); ++k) {
    std::int32_t least = 0;
    for (std::size_t j = 0; j < palette.size(); ++j) {
      const std::int32_t d = ColourDistance(palette[k], palette[j]);
      if (d != 0 && (least == 0 || d < least)) least = d;
    }
    std::int32_t root = 0;
    while (root * root < least) ++root;
    spacing[k] = root;
  }
  return spacing;
}

// An error in sixteenths, rounded to the nearest whole value, halves away from 0.
std::int32_t Sixteenths(std::int32_t error) { return error >= 0 ? (error + 8) / 16 : -((-error + 8) / 16); }

// colourAt(x, y, colour) gives pixel (x, y)'s true colour, y = 0 being the top row;
// put(x, y, index) takes the index of its palette colour.
template <class ColourAt, class Put>
void Diffuse(std::size_t width, std::size_t height, std::span<const PackedRgb> palette, ColourAt colourAt, Put put) {
  if (width == 0 || height == 0 || palette.empty()) return;
  const NearestColour nearest(palette);
  // The error a pixel takes is limited on each channel to the spacing of the palette around
  // its own colour. A colour beyond every palette colour (darker than the darkest, say) would
  // otherwise pile its error up pixel after pixel until a colour of another hue became the
  // nearest, and specks of it appear; within the palette's colours the error stays below
  // that spacing anyway.
  const std::vector<std::int32_t> spacing = Spacing(palette);
  // The error that reaches each pixel of this row and the next, in sixteenths, with a
  // column on either side that takes what falls off the edge.
  std::vector<std::int32_t> rows[2] = {std::vector<std::int32_t>((width + 2) * Channels, 0),
                                       std::vector<std::int32_t>((width + 2) * Channels, 0)};
  for (std::size_t y = 0; y < height; ++y) {
    std::vector<std::int32_t>& here = rows[y % 2];
    std::vector<std::int32_t>& below = rows[(y + 1) % 2];
    std::fill(below.begin(), below.end(), 0);
    const bool rightward = y % 2 == 0;
    const std::ptrdiff_t ahead = rightward ? Channels : -Channels;
    for (std::size_t step = 0; step < width; ++step) {
      const std::size_t x = rightward ? step : width - 1 - step;
      const std::size_t at = (x + 1) * Channels;
      std::array<int, Channels> colour;
      colourAt(x, y, colour);
      const std::int32_t limit = spacing[std::size_t(nearest.Index(colour[0], colour[1], colour[2]))];
      int wanted[Channels];
      for (int c = 0; c < Channels; ++c)
        wanted[c] = std::clamp(colour[std::size_t(c)] + std::clamp(Sixteenths(here[at + std::size_t(c)]), -limit, limit),
                               0, 255);
      const int index = nearest.Index(wanted[0], wanted[1], wanted[2]);
      put(x, y, index);
      const PackedRgb got = palette[std::size_t(index)];
      const int gotChannel[Channels] = {RedOf(got), GreenOf(got), BlueOf(got)};
      for (int c = 0; c < Channels; ++c) {
        const std::int32_t error = wanted[c] - gotChannel[c];
        const std::size_t i = at + std::size_t(c);
        here[std::size_t(std::ptrdiff_t(i) + ahead)] += 7 * error;
        below[std::size_t(std::ptrdiff_t(i) - ahead)] += 3 * error;
        below[i] += 5 * error;
        below[std::size_t(std::ptrdiff_t(i) + ahead)] += error;
      }
    }
  }
}

}  // namespace

void DitherRgbPixels(const std::uint8_t* rgb, std::int32_t width, std::int32_t height,
                     std::span<const PackedRgb> palette, std::uint8_t* indices) {
  if (width <= 0 || height <= 0 || palette.empty()) return;
  const std::size_t w = std::size_t(width);
  Diffuse(
      w, std::size_t(height), palette,
      [&](std::size_t x, std::size_t y, std::array<int, Channels>& colour) {
        const std::uint8_t* p = rgb + 3 * (y * w + x);
        colour = {p[0], p[1], p[2]};
      },
      [&](std::size_t x, std::size_t y, int index) { indices[y * w + x] = std::uint8_t(index); });
}

void DitherPixelValues(GBitmap& image, const RGBQUAD (&truePalette)[PaletteEntries],
                       const RGBQUAD (&target)[PaletteEntries], const ValueSet& allowed, const ValueMap& fillMap) {
  std::uint8_t* pixels = image.Pixels.get();
  const std::size_t size = PixelCount(image);
  std::vector<PackedRgb> colours;
  std::vector<std::uint8_t> entries;  // the entry of target that each colour is
  for (int k = 0; k < PaletteEntries; ++k)
    if (allowed[std::size_t(k)]) {
      colours.push_back(PackRgb(target[k].rgbRed, target[k].rgbGreen, target[k].rgbBlue));
      entries.push_back(std::uint8_t(k));
    }

  const BITMAPINFOHEADER& info = image.InfoHeader;
  const std::size_t width = info.biWidth > 0 ? std::size_t(info.biWidth) : 0;
  const std::size_t rowBytes = width + RowFill(std::uint32_t(width));
  const std::size_t height = std::size_t(std::abs(std::int64_t(info.biHeight)));
  const std::size_t rows = width == 0 || colours.empty() ? 0 : std::min(height, size / rowBytes);
  const bool bottomUp = info.biHeight > 0;
  // Where row y (0 the top of the rows the pixels hold) starts.
  const auto rowAt = [&](std::size_t y) { return pixels + (bottomUp ? rows - 1 - y : y) * rowBytes; };

  Diffuse(
      width, rows, colours,
      [&](std::size_t x, std::size_t y, std::array<int, Channels>& colour) {
        const RGBQUAD& entry = truePalette[rowAt(y)[x]];
        colour = {entry.rgbRed, entry.rgbGreen, entry.rgbBlue};
      },
      [&](std::size_t x, std::size_t y, int index) { rowAt(y)[x] = entries[std::size_t(index)]; });

  // Everything else: the row fill of the dithered rows, then whatever follows them.
  for (std::size_t y = 0; y < rows; ++y)
    for (std::size_t x = width; x < rowBytes; ++x) pixels[y * rowBytes + x] = fillMap[pixels[y * rowBytes + x]];
  for (std::size_t i = rows * rowBytes; i < size; ++i) pixels[i] = fillMap[pixels[i]];
}

namespace {

// A pixel whose nearest colour lies within this squared distance takes it and passes no
// error on: the palette renders it already, and the error of its neighbours would only
// scatter other colours over it.
constexpr std::int32_t CloseEnough = 3 * 3 * 3;
// The error a pixel passes on falls from the whole of it where the picture's local contrast
// (the largest difference, red, green and blue added, to one of its four neighbours) is at
// most EdgeStart, to none at EdgeEnd: an edge or a noisy texture hides banding, and error
// carried across an edge leaves a fringe of the other side's colours.
constexpr int EdgeStart = 24;
constexpr int EdgeEnd = 120;
// Of the error, at most this many sixteenths pass on, which keeps a long run from swinging.
constexpr int Strength = 14;
// A dithered colour may lie at most this many times farther (squared) from the pixel's own
// colour than its nearest colour does; farther ones are another hue, a speck.
constexpr std::int32_t FartherAllowed = 4;

// How much of its error each pixel passes on, in sixteenths.
std::vector<std::uint8_t> SpreadWeights(const std::uint8_t* rgb, std::size_t width, std::size_t height) {
  const std::vector<std::uint16_t> contrast = LocalContrast(rgb, width, height);
  std::vector<std::uint8_t> weights(contrast.size());
  for (std::size_t i = 0; i < contrast.size(); ++i) {
    const int c = contrast[i];
    weights[i] = std::uint8_t(c <= EdgeStart ? Strength : c >= EdgeEnd ? 0 : Strength * (EdgeEnd - c) / (EdgeEnd - EdgeStart));
  }
  return weights;
}

}  // namespace

void DitherWhereItHelps(const std::uint8_t* rgb, std::int32_t width, std::int32_t height,
                        std::span<const PackedRgb> palette, std::uint8_t* indices) {
  if (width <= 0 || height <= 0 || palette.empty()) return;
  const std::size_t w = std::size_t(width), h = std::size_t(height);
  const NearestColour nearest(palette);
  const std::vector<std::int32_t> spacing = Spacing(palette);
  const std::vector<std::uint8_t> weights = SpreadWeights(rgb, w, h);
  // The error that reaches each pixel of this row and the next, in 256ths (sixteenths of
  // the diffusion's shares times the sixteenths of the weight), with a column on either side.
  std::vector<std::int32_t> rows[2] = {std::vector<std::int32_t>((w + 2) * Channels, 0),
                                       std::vector<std::int32_t>((w + 2) * Channels, 0)};
  for (std::size_t y = 0; y < h; ++y) {
    std::vector<std::int32_t>& here = rows[y % 2];
    std::vector<std::int32_t>& below = rows[(y + 1) % 2];
    std::fill(below.begin(), below.end(), 0);
    const bool rightward = y % 2 == 0;
    const std::ptrdiff_t ahead = rightward ? Channels : -Channels;
    for (std::size_t step = 0; step < w; ++step) {
      const std::size_t x = rightward ? step : w - 1 - step;
      const std::size_t i = y * w + x;
      const std::size_t at = (x + 1) * Channels;
      const std::uint8_t* own = rgb + 3 * i;
      const PackedRgb colour = PackRgb(own[0], own[1], own[2]);
      const int plain = nearest.Index(colour);
      const std::int32_t plainDistance = ColourDistance(colour, palette[std::size_t(plain)]);
      if (plainDistance <= CloseEnough) {
        indices[i] = std::uint8_t(plain);
        continue;
      }
      const std::int32_t limit = spacing[std::size_t(plain)];
      int wanted[Channels];
      for (int c = 0; c < Channels; ++c) {
        const std::int32_t e = here[at + std::size_t(c)];
        const std::int32_t error = e >= 0 ? (e + 128) / 256 : -((-e + 128) / 256);
        wanted[c] = std::clamp(int(own[c]) + std::clamp(error, -limit, limit), 0, 255);
      }
      int index = nearest.Index(wanted[0], wanted[1], wanted[2]);
      if (index != plain && ColourDistance(colour, palette[std::size_t(index)]) > FartherAllowed * plainDistance)
        index = plain;
      indices[i] = std::uint8_t(index);
      const PackedRgb got = palette[std::size_t(index)];
      const int gotChannel[Channels] = {RedOf(got), GreenOf(got), BlueOf(got)};
      const std::int32_t weight = weights[i];
      for (int c = 0; c < Channels; ++c) {
        const std::int32_t error = (wanted[c] - gotChannel[c]) * weight;
        const std::size_t k = at + std::size_t(c);
        here[std::size_t(std::ptrdiff_t(k) + ahead)] += 7 * error;
        below[std::size_t(std::ptrdiff_t(k) - ahead)] += 3 * error;
        below[k] += 5 * error;
        below[std::size_t(std::ptrdiff_t(k) + ahead)] += error;
      }
    }
  }
}
