#include "Steps.h"

#include <optional>
#include <vector>

#include "Convert.h"
#include "JsBytes.h"
#include "Messages.h"
#include "PictureFiles.h"
#include "image/GBitmap.h"
#include "kit/KitExport.h"
#include "kit/LoadPicture.h"
#include "platform/Graphics.h"

using emscripten::val;

namespace {

struct Step {
  KitImageType type;
  PaletteSource source;
};

std::vector<Step> Steps(const val& pictures, int ownPalette) {
  std::vector<Step> steps;
  const auto given = [&](int t) { return !pictures[t].isNull() && !pictures[t].isUndefined(); };
  if (ownPalette >= 0 && ownPalette < int(KitImageNames.size()) && given(ownPalette))
    steps.push_back({KitImageType(ownPalette), PaletteSource::BmpPalette});
  for (int t = 0; t < int(KitImageNames.size()); ++t)
    if (given(t) && t != ownPalette) steps.push_back({KitImageType(t), PaletteSource::ExistingFshPalette});
  return steps;
}

struct Picture {
  GBitmap image;
  TBitmap preview;
};

// Loads afresh, as a new load in the window would; converts first when the page decoded the
// picture for that. False when it is refused; the engine has said why.
bool Load(const val& given, Picture& picture, std::string& refusal) {
  const std::string name = given["name"].as<std::string>();
  std::vector<std::uint8_t> bytes;
  if (!given["rgba"].isUndefined() && !given["rgba"].isNull()) {
    const auto bmp = ConvertedBmp(name, given["rgba"], given["width"].as<int>(), given["height"].as<int>(), refusal);
    if (!bmp) return false;
    bytes = *bmp;
  } else {
    bytes = FromJs(given["bytes"]);
  }
  const PictureFile file(name, bytes);
  const DecodedByBrowser none(std::nullopt);
  LoadPicture(picture.image, picture.preview, file.Name());
  return picture.image.Pixels != nullptr;
}

}  // namespace

val ExportSteps(const std::string& kitName, const val& kitBytes, const val& pictures, int ownPalette) {
  return Gathered([&] {
    val result = val::object();
    std::vector<std::uint8_t> kit = FromJs(kitBytes);
    if (const std::string problem = KitBytesProblem(kit); !problem.empty()) {
      result.set("refused", Message(KitRefusalText(kitName, problem), ErrorCaption));
      return result;
    }
    const std::vector<Step> steps = Steps(pictures, ownPalette);
    if (steps.empty()) {
      result.set("refused", Message(NoPictureText, ErrorCaption));
      return result;
    }
    std::string written;
    for (const Step& step : steps) {
      const val given = pictures[int(step.type)];
      Picture picture;
      std::string refusal;
      if (!Load(given, picture, refusal)) {
        const std::string name = given["name"].as<std::string>();
        result.set("refused", Message(refusal.empty() ? "Not exported: " + name + " cannot be used." : refusal,
                                      ErrorCaption));
        return result;
      }
      KitExportJob job{picture.image, picture.preview, [&] { return int(step.source); },
                       [&] { return int(step.type); }, {}, {}};
      const KitExportPlan plan = PrepareKitExport(job, kit);
      written += (written.empty() ? "" : ", ") + DescribePlan(plan);
    }
    result.set("kit", ToJs(kit));
    result.set("written", written);
    return result;
  });
}
