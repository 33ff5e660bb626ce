#pragma once
// The export of true-colour art into one image of a kit with each level scaled from the art
// itself (image/SmoothLevels.h), in place of the window's steps, which scale the finished
// 8-bit picture by dropping and repeating its pixels.

#include <cstdint>
#include <vector>

#include "image/BmpDecode.h"
#include "image/ColourChoices.h"
#include "image/GBitmap.h"
#include "kit/Fsh.h"
#include "kit/KitExport.h"

// A picture's true colours: width x height pixels of red, green, blue and alpha (dropped),
// top row first.
struct TrueColourArt {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint8_t> Rgba;
};

// The true colours of an 8-bit picture: each pixel its colour table entry's colour, opaque.
// Rows the pixels do not hold stay black.
TrueColourArt ArtOfBitmap(const GBitmap& image);

// The true colours of a decoded picture, a table's looked up; its pixels are taken over.
TrueColourArt ArtOfDecoded(DecodedPicture&& picture);

// How each picture of an export is scaled to the kit's sizes.
enum class Scaling {
  Nearest,  // the window's: the picture made 8-bit first, its pixels dropped or repeated
  Smooth,   // each level filtered from the true colours, then given its colours
};

struct SmoothExportPlan {
  KitExportPlan Plan;
  int Colours = 0;  // how many colours the levels use
};

// With the kit's colours (ExistingFshPalette) each level takes the nearest of the kit
// range's 64 colours, as the kit of kit (its bytes as the export found them) holds them;
// with its own (BmpPalette) at most 63 colours are chosen for the three levels together and
// go into the kit range ordered by brightness, as the window places a picture's own colours,
// and the kit palette is written. choices.Dither diffuses each level over its colours at its
// own size; the reduction takes no part. kit is updated with the plan's writes, as
// PrepareKitExport does. Expects art with pixels.
SmoothExportPlan PlanSmoothExport(const TrueColourArt& art, KitImageType type, PaletteSource source,
                                  const ColourChoices& choices, std::vector<std::uint8_t>& kit);
