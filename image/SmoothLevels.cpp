#include "image/SmoothLevels.h"

#include <algorithm>

#include "image/Dither.h"
#include "image/Resample.h"

SmoothLevels MakeSmoothLevels(const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                              std::span<const LevelSize> sizes, const LevelColours& colours) {
  std::vector<std::vector<std::uint8_t>> scaled;
  for (const LevelSize& size : sizes) scaled.push_back(ResampleRgba(rgba, width, height, size.Width, size.Height));

  SmoothLevels levels;
  if (!colours.Fixed.empty()) {
    levels.Palette = colours.Fixed;
  } else {
    // Every pixel of every level counts once: the largest level, which is seen most, weighs
    // the most.
    std::vector<WeightedColour> histogram;
    for (const std::vector<std::uint8_t>& level : scaled)
      for (std::size_t i = 0; i + 2 < level.size(); i += 3) histogram.push_back({PackRgb(level[i], level[i + 1], level[i + 2]), 1});
    levels.Palette = QuantisePalette(histogram, std::clamp(colours.MaxColours, 1, 256));
  }
  if (levels.Palette.empty()) levels.Palette.push_back(0);

  const NearestColour nearest(levels.Palette);
  for (std::size_t l = 0; l < sizes.size(); ++l) {
    const std::vector<std::uint8_t>& rgb = scaled[l];
    std::vector<std::uint8_t> indices(rgb.size() / 3);
    if (colours.Dither)
      DitherRgbPixels(rgb.data(), sizes[l].Width, sizes[l].Height, levels.Palette, indices.data());
    else
      for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = std::uint8_t(nearest.Index(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));
    levels.Indices.push_back(std::move(indices));
  }
  return levels;
}
