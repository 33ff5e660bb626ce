#pragma once
// The steps of one export that need no window: the window's "To &FSH" and velmora-kit's
// export both run them, in the same order, from here.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/ColourChoices.h"
#include "image/GBitmap.h"
#include "image/Progress.h"
#include "platform/Outcome.h"
#include "kit/Fsh.h"

// Items of the "Export with" choice.
enum class PaletteSource { ExistingFshPalette = 0, BmpPalette = 1 };

// The choices of one export, fixed when it starts: a click while it works changes nothing
// of it.
struct ExportChoices {
  PaletteSource Source = PaletteSource::ExistingFshPalette;
  std::optional<KitImageType> Image;  // whose three levels are written; none writes no level
  ColourChoices Colour{};             // the window's own colour step unless asked
};

// What one export works on.
struct KitExportJob {
  GBitmap& Image;  // the working image, brought into the kit range in place; the levels are scaled from it
  ExportChoices Choices;
  std::function<void(bool)> ShowNotice;  // "Processing ..." on and off; may be empty
  std::function<void()> PictureChanged;  // Image holds the processed picture: show it now; may be empty
  PassProgress Progress;                 // after each pass of the colour reduction; may be empty
};

// What an export writes: the ranges of the kit writer's calls, in order.
struct KitExportPlan {
  std::vector<KitRange> Writes;
  bool Palette = false;                 // the kit palette is among them
  std::optional<KitImageType> Image;    // whose three levels are among them
};

// Brings the working image into the kit range with the chosen palette source (the kit's
// colours are those of kit, the kit file's bytes as the export found them), hands it to
// PictureChanged, and renders the levels from it. kit is updated with the plan's writes, so that a later
// export of a batch sees the colours this one leaves. Expects a working image with pixels.
// Fails in the preview decoder's words (BmpRefusalOutcome) for a processed picture whose
// rows are not whole, before PictureChanged: plan is empty then and kit as it was.
Outcome PrepareKitExport(KitExportJob& job, std::vector<std::uint8_t>& kit, KitExportPlan& plan);

// "palette and front (3 levels)", "back (3 levels)", "nothing"
std::string DescribePlan(const KitExportPlan& plan);
