/*
 * Lists the used entries with their pixel counts, has the quantiser pick the new colours, and
 * sends each used value to the nearest of them.
 */
#include "image/QuantiseReduction.h"

#include <cstring>
#include <vector>

#include "image/ConvertToEightBit.h"
#include "image/Quantise.h"

ValueMap QuantiseColourTable(RGBQUAD (&palette)[PaletteEntries], const ValueCounts& counts) {
  std::vector<WeightedColour> colours;
  for (int v = 0; v < PaletteEntries; ++v)
    if (counts[std::size_t(v)] != 0)
      colours.push_back({PackRgb(palette[v].rgbRed, palette[v].rgbGreen, palette[v].rgbBlue), counts[std::size_t(v)]});
  // This counts entries, not distinct colours: 64 used entries of which two are equal still go on.
  if (colours.size() <= std::size_t(OwnPaletteColours)) return IdentityValueMap();

  const std::vector<PackedRgb> reduced = QuantisePalette(colours, OwnPaletteColours);
  const NearestColour nearest(reduced);
  // Built before the table is cleared, because the lookup reads the old colours.
  ValueMap map{};
  for (int v = 0; v < PaletteEntries; ++v)
    if (counts[std::size_t(v)] != 0)
      map[std::size_t(v)] = std::uint8_t(nearest.Index(palette[v].rgbRed, palette[v].rgbGreen, palette[v].rgbBlue));
  std::memset(palette, 0, PaletteBytes);
  for (std::size_t k = 0; k < reduced.size(); ++k)
    palette[k] = RGBQUAD{std::uint8_t(BlueOf(reduced[k])), std::uint8_t(GreenOf(reduced[k])),
                         std::uint8_t(RedOf(reduced[k])), 0};
  return map;
}
