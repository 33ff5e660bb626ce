#include "image/ColourStep.h"

#include "image/MatchKitPalette.h"
#include "image/PixelValues.h"
#include "image/PlaceInKitRange.h"
#include "image/ReduceColours.h"
#include "image/SortPalette.h"

// Each operation of the chain is a renumbering of the pixel values that depends only on
// the colour table and on how many pixels hold each value. The histogram is carried
// through every renumbering instead of being counted again, the renumberings are composed,
// and the pixels see only the composition. The palette goes through the same steps as in
// the chain, so progress sees the same colour table at each pass of the reduction.
void OwnPaletteColourStep(GBitmap& image, const PassProgress& progress) {
  RemapByCounts(image, [&](const ValueCounts& counts) {
    ValueMap map;
    ValueMap step;
    // From entry 0 every value in use fits, so neither compaction can refuse.
    CompactEntries(image.Palette, ValuesInUse(counts), 0, map);
    map = ThenMap(map, ReduceColourTable(image.Palette, RemapCounts(counts, map), progress));
    CompactEntries(image.Palette, ValuesInUse(RemapCounts(counts, map)), 0, step);
    map = ThenMap(map, step);
    map = ThenMap(map, SortEntriesByBrightness(image.Palette));
    return ThenMap(map, PlaceEntriesInKitRange(image.Palette));
  });
}

// The compaction would move each value in use to a new index holding the same colour, and
// the matching looks only at that colour, then replaces the whole table: matching the
// colours where they stand gives every pixel the same kit entry, and the compaction adds
// nothing to the result.
void KitPaletteColourStep(GBitmap& image, const RGBQUAD (&kitPalette)[PaletteEntries]) {
  MatchKitPalette(image, kitPalette);
}
