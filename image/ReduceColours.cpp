#include "image/ReduceColours.h"

#include <algorithm>
#include <cstdint>

#include "image/KitRange.h"
#include "image/PaletteColour.h"
#include "image/PixelValues.h"
#include "platform/Seams.h"

namespace {

constexpr std::int32_t ThresholdStart = 1;
constexpr std::int32_t ThresholdStep = 50;
constexpr float ShareLimitStart = 0.1f;
constexpr double ShareLimitStep = 0.05;
// Entry 255 never takes part in a merge, on either side.
constexpr int MergeEntries = PaletteEntries - 1;

// The colour channels of the table as wide integers, kept in step with the merges, so the
// distances from one entry to all others are computed in one straight loop.
struct Channels {
  std::int32_t red[PaletteEntries], green[PaletteEntries], blue[PaletteEntries];
};

Channels ChannelsOf(const RGBQUAD* palette) {
  Channels channels;
  for (int k = 0; k < PaletteEntries; ++k) {
    channels.red[k] = palette[k].rgbRed;
    channels.green[k] = palette[k].rgbGreen;
    channels.blue[k] = palette[k].rgbBlue;
  }
  return channels;
}

void SetChannels(Channels& channels, int k, const RGBQUAD& colour) {
  channels.red[k] = colour.rgbRed;
  channels.green[k] = colour.rgbGreen;
  channels.blue[k] = colour.rgbBlue;
}

// The lowest index k other than j whose entry is nearest to entry j.
int NearestEntry(const Channels& channels, int j, std::int32_t& bestDistance) {
  std::int32_t distance[PaletteEntries];
  for (int k = 0; k < PaletteEntries; ++k) {
    const std::int32_t red = channels.red[k] - channels.red[j];
    const std::int32_t green = channels.green[k] - channels.green[j];
    const std::int32_t blue = channels.blue[k] - channels.blue[j];
    distance[k] = red * red + green * green + blue * blue;
  }
  // Neither j nor 255 can beat the search start, which only a strictly smaller distance does.
  distance[j] = SearchStartDistance;
  distance[MergeEntries] = SearchStartDistance;
  std::int32_t least = SearchStartDistance;
  for (int k = 0; k < PaletteEntries; ++k) least = std::min(least, distance[k]);
  bestDistance = least;
  int k = 0;
  while (distance[k] != least) ++k;
  return k;
}

// Values of the picture as it would stand after the current map, and how many pixels hold each.
ValueCounts CurrentCounts(const ValueCounts& original, const ValueMap& map) {
  ValueCounts counts{};
  for (int v = 0; v < PaletteEntries; ++v) counts[map[v]] += original[v];
  return counts;
}

}  // namespace

// The pixels are not touched per merge: a map from each original pixel value to its
// current value carries every merge and renumbering, and the histogram of a pass start is
// derived from the original histogram through it. The pixels are remapped once at the end.
void ReduceColours(GBitmap& image) {
  const std::uint32_t pixelCount = PixelCount(image);
  if (pixelCount == 0) return;  // no value in use, and no share to weigh

  const ValueCounts original = CountPixelValues(image);
  ValueMap current = IdentityValueMap();
  std::int32_t threshold = ThresholdStart;
  float shareLimit = ShareLimitStart;
  RGBQUAD* palette = image.Palette;

  for (;;) {
    const ValueCounts passCounts = CurrentCounts(original, current);
    Channels channels = ChannelsOf(palette);
    for (int j = 0; j < MergeEntries; ++j) {
      std::int32_t bestDistance = 0;
      const int best = NearestEntry(channels, j, bestDistance);
      if (bestDistance >= threshold) continue;
      const long double share =
          static_cast<long double>(passCounts[best]) / static_cast<long double>(pixelCount);
      if (!(share < static_cast<long double>(shareLimit))) continue;

      RGBQUAD& kept = palette[j];
      const RGBQUAD absorbed = palette[best];
      kept.rgbRed = static_cast<std::uint8_t>((kept.rgbRed + absorbed.rgbRed) / 2);
      kept.rgbGreen = static_cast<std::uint8_t>((kept.rgbGreen + absorbed.rgbGreen) / 2);
      kept.rgbBlue = static_cast<std::uint8_t>((kept.rgbBlue + absorbed.rgbBlue) / 2);
      palette[best] = RGBQUAD{};
      SetChannels(channels, j, kept);
      SetChannels(channels, best, palette[best]);
      const auto absorbedValue = static_cast<std::uint8_t>(best);
      const auto keptValue = static_cast<std::uint8_t>(j);
      for (std::uint8_t& value : current) value = value == absorbedValue ? keptValue : value;
    }

    ValueMap renumber;
    CompactEntries(image.Palette, ValuesInUse(CurrentCounts(original, current)), 0, renumber);
    for (std::uint8_t& value : current) value = renumber[value];

    ProcessPendingMessages();

    if (CountValuesInUse(ValuesInUse(CurrentCounts(original, current))) < KitRangeEntries) break;
    threshold += ThresholdStep;
    shareLimit = static_cast<float>(static_cast<double>(shareLimit) + ShareLimitStep);
    if (threshold >= SearchStartDistance) break;
  }
  RemapPixelValues(image, current);
}
