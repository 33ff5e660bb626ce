#pragma once
// The export's colour step with two choices the window does not offer: the own palette
// reduced by the quantiser (--reduce quantise) and Floyd-Steinberg dithering (--dither).
// Without either choice each step is exactly the window's (image/ColourStep.h).

#include "platform/Bmp.h"
#include "image/GBitmap.h"
#include "image/Progress.h"

enum class OwnReduction {
  MergeNear,  // the window's: near colours merged pass after pass (image/ReduceColours.h)
  Quantise,   // the quantiser, each colour weighted by its pixel count
};

struct ColourChoices {
  OwnReduction Reduction = OwnReduction::MergeNear;
  // Each pixel's true colour (its colour in the picture's palette) is diffused over the
  // colours the step leaves: those of the kit range that the own palette's step fills, or
  // the kit palette's entries 192..255. Row fill keeps the value the plain step gives it.
  bool Dither = false;

  bool Plain() const { return Reduction == OwnReduction::MergeNear && !Dither; }
};

// "BMP Palette": the compaction, the reduction of the choice, the compaction again, the sort
// by brightness and the move into the kit range, as OwnPaletteColourStep does them; with
// Dither the pixels then take the colours of the kit range the step filled by diffusion
// instead of by renumbering. Exactly OwnPaletteColourStep(image) when Plain().
void OwnPaletteColourStep(GBitmap& image, const ColourChoices& choices, const PassProgress& progress = {});

// "Existing FSH Palette": the kit palette's entries 192..255, by nearest colour or with
// Dither by diffusion; the image takes over the kit palette. Exactly
// KitPaletteColourStep(image, kitPalette) when Plain() (Reduction takes no part here).
void KitPaletteColourStep(GBitmap& image, const RGBQUAD (&kitPalette)[PaletteEntries], const ColourChoices& choices);
