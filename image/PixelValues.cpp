#include "image/PixelValues.h"

#include <cstddef>
#include <cstring>
#include <numeric>

std::uint32_t PixelCount(const GBitmap& image) {
  return image.Pixels ? image.InfoHeader.biSizeImage : 0;
}

ValueCounts CountPixelValues(const GBitmap& image) {
  // Four partial histograms, so runs of one value do not wait on the same counter.
  constexpr int Lanes = 4;
  std::uint32_t partial[Lanes][PaletteEntries] = {};
  const std::uint8_t* pixels = image.Pixels.get();
  const std::size_t count = PixelCount(image);
  std::size_t i = 0;
  for (; i + Lanes <= count; i += Lanes) {
    ++partial[0][pixels[i]];
    ++partial[1][pixels[i + 1]];
    ++partial[2][pixels[i + 2]];
    ++partial[3][pixels[i + 3]];
  }
  for (; i < count; ++i) ++partial[0][pixels[i]];

  ValueCounts counts{};
  for (int v = 0; v < PaletteEntries; ++v)
    counts[v] = partial[0][v] + partial[1][v] + partial[2][v] + partial[3][v];
  return counts;
}

ValueMap IdentityValueMap() {
  ValueMap map;
  std::iota(map.begin(), map.end(), std::uint8_t{0});
  return map;
}

void RemapPixelValues(GBitmap& image, const ValueMap& map) {
  if (map == IdentityValueMap()) return;
  std::uint8_t* pixels = image.Pixels.get();
  const std::size_t count = PixelCount(image);
  for (std::size_t i = 0; i < count; ++i) pixels[i] = map[pixels[i]];
}

ValueSet ValuesInUse(const ValueCounts& counts) {
  ValueSet inUse{};
  for (int v = 0; v < PaletteEntries; ++v) inUse[v] = counts[v] != 0;
  return inUse;
}

std::int32_t CountValuesInUse(const ValueSet& inUse) {
  std::int32_t used = 0;
  for (int v = 0; v < PaletteEntries - 1; ++v) used += inUse[v] ? 1 : 0;
  return used;
}

bool CompactEntries(RGBQUAD (&palette)[PaletteEntries], const ValueSet& inUse,
                    std::uint8_t first, ValueMap& renumber) {
  int used = 0;
  for (bool v : inUse) used += v ? 1 : 0;
  if (first + used > PaletteEntries) return false;

  RGBQUAD saved[PaletteEntries];
  std::memcpy(saved, palette, PaletteBytes);
  std::memset(palette, 0, PaletteBytes);
  renumber = IdentityValueMap();
  int next = first;
  for (int v = 0; v < PaletteEntries; ++v) {
    if (!inUse[v]) continue;
    palette[next] = saved[v];
    renumber[v] = static_cast<std::uint8_t>(next++);
  }
  return true;
}
