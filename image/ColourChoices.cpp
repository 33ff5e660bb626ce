#include "image/ColourChoices.h"

#include <cstring>

#include "image/ColourStep.h"
#include "image/Dither.h"
#include "image/KitRange.h"
#include "image/PaletteColour.h"
#include "image/PixelValues.h"
#include "image/PlaceInKitRange.h"
#include "image/QuantiseReduction.h"
#include "image/ReduceColours.h"
#include "image/SortPalette.h"

namespace {

// Whether every value in use becomes, through map, the first allowed entry of target that
// holds its very colour: the entry the diffusion takes for a pixel without error.
bool KeepsEveryColour(const RGBQUAD (&truePalette)[PaletteEntries], const RGBQUAD (&target)[PaletteEntries],
                      const ValueSet& allowed, const ValueMap& map, const ValueSet& inUse) {
  for (int v = 0; v < PaletteEntries; ++v) {
    if (!inUse[std::size_t(v)]) continue;
    const int t = map[std::size_t(v)];
    if (!allowed[std::size_t(t)] || ColourDistance(PackedOf(target[t]), PackedOf(truePalette[v])) != 0) return false;
    for (int k = 0; k < t; ++k)
      if (allowed[std::size_t(k)] && ColourDistance(PackedOf(target[k]), PackedOf(truePalette[v])) == 0) return false;
  }
  return true;
}

}  // namespace

// As OwnPaletteColourStep: the steps compose as renumberings of the values, on the colour
// table and the histogram alone, and the pixels see only the composition (or the diffusion
// towards the table it leaves).
void OwnPaletteColourStep(GBitmap& image, const ColourChoices& choices, const PassProgress& progress) {
  if (choices.Plain()) {
    OwnPaletteColourStep(image, progress);
    return;
  }
  RGBQUAD truePalette[PaletteEntries];
  std::memcpy(truePalette, image.Palette, PaletteBytes);
  const ValueCounts counts = CountPixelValues(image);
  ValueMap map;
  ValueMap step;
  CompactEntries(image.Palette, ValuesInUse(counts), 0, map);
  const ValueCounts compacted = RemapCounts(counts, map);
  map = ThenMap(map, choices.Reduction == OwnReduction::Quantise ? QuantiseColourTable(image.Palette, compacted)
                                                                 : ReduceColourTable(image.Palette, compacted, progress));
  CompactEntries(image.Palette, ValuesInUse(RemapCounts(counts, map)), 0, step);
  map = ThenMap(map, step);
  map = ThenMap(map, SortEntriesByBrightness(image.Palette));
  map = ThenMap(map, PlaceEntriesInKitRange(image.Palette));
  if (!choices.Dither) {
    RemapPixelValues(image, map);
    return;
  }
  // The colours the pixels may take: the kit range's entries that the step fills.
  ValueSet allowed = ValuesInUse(RemapCounts(counts, map));
  for (int v = 0; v < KitRangeStart; ++v) allowed[std::size_t(v)] = false;
  // A picture whose colours the step keeps exactly, such as one converted (and dithered) to
  // at most 63, leaves the diffusion no error to spread: it would give every pixel the value
  // the renumbering gives, so the pixels are renumbered and dithered only once.
  if (KeepsEveryColour(truePalette, image.Palette, allowed, map, ValuesInUse(counts))) {
    RemapPixelValues(image, map);
    return;
  }
  DitherPixelValues(image, truePalette, image.Palette, allowed, map);
}

void KitPaletteColourStep(GBitmap& image, const RGBQUAD (&kitPalette)[PaletteEntries], const ColourChoices& choices) {
  if (!choices.Dither) {
    KitPaletteColourStep(image, kitPalette);
    return;
  }
  // The nearest kit entry of each value, as the matching finds it, for the row fill.
  ValueMap nearest{};
  for (int v = 0; v < PaletteEntries; ++v) {
    std::int32_t best = SearchStartDistance;
    for (int k = KitRangeStart; k < PaletteEntries; ++k) {
      const std::int32_t distance = ColourDistance(PackedOf(image.Palette[v]), PackedOf(kitPalette[k]));
      if (distance < best) {
        best = distance;
        nearest[std::size_t(v)] = std::uint8_t(k);
      }
    }
  }
  ValueSet allowed{};
  for (int k = KitRangeStart; k < PaletteEntries; ++k) allowed[std::size_t(k)] = true;
  DitherPixelValues(image, image.Palette, kitPalette, allowed, nearest);
  std::memcpy(image.Palette, kitPalette, PaletteBytes);
}
