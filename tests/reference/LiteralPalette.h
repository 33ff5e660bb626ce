#pragma once
// A plain, slow transcription of each palette operation, step by step as the algorithms
// are written: a pixel scan per merge, per compacted value and per counted value, a bubble
// sort with pixel exchanges, a new-pixel buffer for the kit matching. The tests and the
// benchmark hold the product's operations against it. Not part of the product.
//
// It carries the product's two guards, so results can be compared on every input: a
// picture without pixels is not reduced, and a kit file that cannot supply its palette
// changes nothing.

#include <cstdint>
#include <string>

#include "image/GBitmap.h"
#include "image/Progress.h"

namespace reference {

void LiteralCompactPalette(GBitmap& image, std::uint8_t first);
std::int32_t LiteralCountUsedColours(const GBitmap& image);
void LiteralReduceColours(GBitmap& image, const PassProgress& progress = {});
void LiteralSortPaletteByBrightness(GBitmap& image);
void LiteralPlaceInKitRange(GBitmap& image);
bool LiteralMatchKitPalette(GBitmap& image, const std::string& kitFileName);

// The "BMP Palette" colour step: compaction, reduction, compaction, sort, kit range;
// literally, and through the product's operations.
void LiteralBmpPaletteStep(GBitmap& image, const PassProgress& progress = {});
void ProductBmpPaletteStep(GBitmap& image, const PassProgress& progress = {});

}  // namespace reference
