#pragma once
// --reduce quantise: a picture's own palette brought below 64 colours by the quantiser
// (image/Quantise.h), each colour weighted by its pixel count, instead of by merging near
// colours (image/ReduceColours.h, which stays the window's reduction).

#include "platform/Bmp.h"
#include "image/PixelValues.h"

// The same contract as ReduceColourTable: counts are the pixels holding each value (row fill
// included), the palette is changed in place, and the result maps every value to its value
// afterwards, so that after one more compaction fewer than 64 of the values 0..254 are in
// use and the sort by brightness and the move into the kit range take every pixel.
// - No pixels (every count 0), or at most 63 values in use: the palette is left as it is and
//   the map is the identity. Value 255 counts here, unlike in CountValuesInUse: a compaction
//   moves it down among the others, so 63 values of 0..254 and 255 make 64 afterwards.
// - Otherwise the colours in use (equal entries taken together, their counts added) become
//   at most 63 colours of the quantiser, in ascending order of red, green and blue at entries
//   0 onwards; every other entry is all-zero. Each value in use maps to the entry of the
//   colour nearest its own; a value not in use maps to 0.
ValueMap QuantiseColourTable(RGBQUAD (&palette)[PaletteEntries], const ValueCounts& counts);
