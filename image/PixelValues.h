#pragma once
// The two pixel walks that the palette operations are built from: a histogram of the
// pixel values and one renumbering of them through a 256-entry table. Every other step
// works on the colour table, the histogram and the table alone, so an operation touches
// the pixels a fixed number of times however much it does to the palette. A large picture
// is walked in parts on several cores.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/Bmp.h"
#include "image/GBitmap.h"

using ValueCounts = std::array<std::uint32_t, PaletteEntries>;
using ValueMap = std::array<std::uint8_t, PaletteEntries>;
using ValueSet = std::array<bool, PaletteEntries>;

// biSizeImage, or 0 for a record that holds no pixels: row fill bytes are pixels too.
std::uint32_t PixelCount(const GBitmap& image);

ValueCounts CountPixelValues(const GBitmap& image);
// Which values occur among the pixels; cheaper than counting them.
ValueSet ValuesInUse(const GBitmap& image);

ValueMap IdentityValueMap();

// Every pixel v becomes map[v]. An identity map leaves the pixels untouched.
void RemapPixelValues(GBitmap& image, const ValueMap& map);

// Counts the pixel values, asks mapFor for a map from the counts, and renumbers every pixel
// v to map[v]: CountPixelValues then RemapPixelValues, with the parts' threads kept between
// the two walks.
void RemapByCounts(GBitmap& image, const std::function<ValueMap(const ValueCounts&)>& mapFor);

ValueSet ValuesInUse(const ValueCounts& counts);

// The sum of the counts: every pixel, row fill included.
std::uint32_t TotalCount(const ValueCounts& counts);

// How many pixels would hold each value once every pixel v had become map[v].
ValueCounts RemapCounts(const ValueCounts& counts, const ValueMap& map);

// The map that does first and then second.
ValueMap ThenMap(const ValueMap& first, const ValueMap& second);

// The number of values in use among 0..254; value 255 is never counted.
std::int32_t CountValuesInUse(const ValueSet& inUse);

// Moves the entries in use to the front of the table from first on, in order of their old
// indices, clears every other entry, and fills renumber with each used value's new index.
// Returns false, changing nothing, when the entries in use do not fit between first and 255.
bool CompactEntries(RGBQUAD (&palette)[PaletteEntries], const ValueSet& inUse,
                    std::uint8_t first, ValueMap& renumber);
