#include "image/SmoothLevels.h"

#include <algorithm>

#include "image/Dither.h"
#include "image/LocalContrast.h"
#include "image/Resample.h"

namespace {

// How much a pixel weighs in the choice of the palette, beside the others of its level: a
// colour error shows most in flat areas and smooth gradients, as banding, and least at edges
// and in noisy textures, which hide it; and an error of hue shows more in greys and muted
// colours than in saturated ones, which weigh half as much again. Measured on the colour
// benchmark's 100 x 100 pictures against the plain count: median SSIM 0.9627 to 0.9643, mean
// CIEDE2000 2.518 to 2.480, median PSNR 35.72 to 35.57 dB. A further weight for saturated
// pixels instead cost PSNR and CIEDE2000 both, and so did weights that follow CIEDE2000's
// own sensitivity to each colour.
constexpr int FlatContrast = 8;    // at most this: flat, the full weight
constexpr int BusyContrast = 64;   // at least this: an edge or texture, the least
constexpr std::uint32_t FlatWeight = 4;
constexpr int GreyChroma = 80;     // the largest channel less the smallest, below: muted
// The largest level is the one seen close up; a smaller one is seen from afar, where a step
// of colour shows least, and its blends of the art's colours (a pinstripe gone grey) would
// otherwise take palette colours from the largest. Its pixels weigh this much more; counted
// alike, pinstripes and a crest at 100 x 100 fell 1.2 to 2.6 dB behind pngquant's.
constexpr std::uint32_t LargestLevelWeight = 16;

void AddWeighted(const std::vector<std::uint8_t>& rgb, LevelSize size, std::uint32_t levelWeight,
                 std::vector<WeightedColour>& histogram) {
  const std::vector<std::uint16_t> contrast = LocalContrast(rgb.data(), std::size_t(size.Width), std::size_t(size.Height));
  for (std::size_t i = 0; i < contrast.size(); ++i) {
    const int c = contrast[i];
    const std::uint32_t weight =
        c <= FlatContrast ? FlatWeight
        : c >= BusyContrast
            ? 1
            : FlatWeight - (FlatWeight - 1) * std::uint32_t(c - FlatContrast) / std::uint32_t(BusyContrast - FlatContrast);
    const std::uint8_t* p = rgb.data() + 3 * i;
    const int saturation = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
    const std::uint32_t muted = saturation < GreyChroma ? weight : 0;
    histogram.push_back({PackRgb(p[0], p[1], p[2]), levelWeight * (2 * weight + muted)});
  }
}

}  // namespace

SmoothLevels MakeSmoothLevels(const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                              std::span<const LevelSize> sizes, const LevelColours& colours) {
  std::vector<std::vector<std::uint8_t>> scaled;
  for (const LevelSize& size : sizes) scaled.push_back(ResampleRgba(rgba, width, height, size.Width, size.Height));

  SmoothLevels levels;
  if (!colours.Fixed.empty()) {
    levels.Palette = colours.Fixed;
  } else {
    // Every pixel of every level counts, the largest level's most.
    std::size_t largest = 0;
    for (std::size_t l = 1; l < sizes.size(); ++l)
      if (std::int64_t(sizes[l].Width) * sizes[l].Height > std::int64_t(sizes[largest].Width) * sizes[largest].Height)
        largest = l;
    std::vector<WeightedColour> histogram;
    for (std::size_t l = 0; l < scaled.size(); ++l)
      AddWeighted(scaled[l], sizes[l], l == largest ? LargestLevelWeight : 1, histogram);
    levels.Palette = QuantisePaletteForTheEye(histogram, std::clamp(colours.MaxColours, 1, 256));
  }
  if (levels.Palette.empty()) levels.Palette.push_back(0);

  const NearestColour nearest(levels.Palette);
  for (std::size_t l = 0; l < sizes.size(); ++l) {
    const std::vector<std::uint8_t>& rgb = scaled[l];
    std::vector<std::uint8_t> indices(rgb.size() / 3);
    if (colours.Dither)
      DitherWhereItHelps(rgb.data(), sizes[l].Width, sizes[l].Height, levels.Palette, indices.data());
    else
      for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = std::uint8_t(nearest.Index(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));
    levels.Indices.push_back(std::move(indices));
  }
  return levels;
}
