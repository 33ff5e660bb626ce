#pragma once
// An export of up to three pictures into one kit, as velmora-kit export and the page run
// it: the picture whose colours the kit takes first, with its own palette ("BMP Palette"),
// then the others matched to the kit's colours as that one leaves them, front, back, sleeve.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/ColourChoices.h"
#include "image/GBitmap.h"
#include "kit/Fsh.h"
#include "kit/KitExport.h"
#include "kit/SmoothExport.h"
#include "platform/Outcome.h"

// The true colours of a picture that is scaled smoothly (PlanSmoothExport) into art, and
// whether that was done; nothing for a picture that takes the window's load and steps.
using ArtLoader = std::function<std::optional<Outcome>(const std::string& file, TrueColourArt& art)>;

struct ExportRequest {
  std::array<std::string, 3> Pictures;     // by KitImageType; empty when not given
  std::optional<KitImageType> OwnPalette;  // exported first with its own colours
  ColourChoices Choices{};                 // the window's colour step unless asked
  ArtLoader LoadArt;                       // empty: every picture as the window takes it
};

// A picture scaled smoothly, and how many colours its levels use.
struct ScaledPicture {
  std::string Picture;
  int Colours = 0;
};

struct ExportStep {
  KitImageType Type;
  PaletteSource Source;
};

std::vector<ExportStep> ExportSteps(const ExportRequest& request);

// Loads a picture as the window's load does, into a working image without pixels (the
// export's LoadPicture will do), for a step with the palette source; not done when it
// cannot be exported.
using PictureLoader = std::function<Outcome(const std::string& file, PaletteSource source, GBitmap& image)>;

// With a picture's own colours the kit palette changes, and so does the look of every other
// image whose pixels use the kit range: those of them that the export does not write (by
// KitImageType), in the kit as the export found it.
std::vector<KitImageType> ImagesRecolouredBy(const std::array<bool, 3>& exported, const std::vector<std::uint8_t>& kit);
std::vector<KitImageType> ImagesRecolouredBy(const ExportRequest& request, const std::vector<std::uint8_t>& kit);
// What a front end says of them: "the front's own colours also change how the back and the
// sleeve look: their pixels use the kit range" ("would also change" for an export not made).
std::string RecolouredText(KitImageType own, const std::vector<KitImageType>& recoloured, bool notMade = false);
