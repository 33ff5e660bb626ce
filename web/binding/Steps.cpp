#include "Steps.h"

#include <optional>
#include <vector>

#include "Choices.h"
#include "Convert.h"
#include "JsBytes.h"
#include "Messages.h"
#include "PictureFiles.h"
#include "StoredKit.h"
#include "kit/KitCommit.h"
#include "kit/ExportPlan.h"
#include "kit/FshDirectory.h"
#include "kit/LoadPicture.h"
#include "kit/SmoothExport.h"
#include "kit/StatusLine.h"

using emscripten::val;

namespace {

constexpr int ImageTypes = int(KitImageNames.size());

bool Given(const val& pictures, int type) { return !pictures[type].isNull() && !pictures[type].isUndefined(); }

// Loads the picture of each step in turn, as a new load in the window would, converting
// first when the page decoded the picture for that. The steps ask by name, and two pictures
// may bear one name, so they are handed out in the steps' order.
class StepPictures {
public:
  StepPictures(const val& pictures, const ExportRequest& request) : pictures_(pictures) {
    for (const ExportStep& step : ExportSteps(request)) order_.push_back(int(step.Type));
  }

  // The next step's true colours when it is scaled smoothly (and then it is done), or
  // nothing, leaving it to Load.
  std::optional<Outcome> Art(const val& choices, TrueColourArt& art) {
    const val given = pictures_[order_[next_]];
    const auto has = [&](const char* key) { return !given[key].isUndefined() && !given[key].isNull(); };
    const bool browser = has("rgba"), engine = has("convert") && given["convert"].as<bool>();
    if (ScalingFromJs(choices, browser || engine) != Scaling::Smooth) return std::nullopt;
    ++next_;
    const std::string name = given["name"].as<std::string>();
    if (browser) {
      Outcome refusal;
      auto picture = BrowserPicture(name, FromJs(given["rgba"]), given["width"].as<int>(), given["height"].as<int>(),
                                    refusal);
      if (!picture) return refusal;
      art = ArtOfDecoded(std::move(*picture));
      return Done();
    }
    if (engine) {
      auto decoding = DecodeInEngine(name, FromJs(given["bytes"]));
      if (!decoding || !decoding->Picture) return decoding ? decoding->Refusal : Refused(Problem::InvalidBitmap);
      art = ArtOfDecoded(std::move(*decoding->Picture));
      return Done();
    }
    // An 8-bit BMP, loaded as the window loads it, by its colours.
    const PictureFile file(name, FromJs(given["bytes"]));
    GBitmap image;
    const Outcome loaded = LoadPicture(image, file.Name());
    if (loaded) art = ArtOfBitmap(image);
    return loaded;
  }

  Outcome Load(PaletteSource source, const ColourChoices& choices, GBitmap& image) {
    const val given = pictures_[order_[next_++]];
    const std::string name = given["name"].as<std::string>();
    std::vector<std::uint8_t> bytes;
    const auto has = [&](const char* key) { return !given[key].isUndefined() && !given[key].isNull(); };
    if (has("rgba")) {
      Outcome refusal;
      const auto picture = BrowserPicture(name, FromJs(given["rgba"]), given["width"].as<int>(),
                                          given["height"].as<int>(), refusal);
      if (!picture) return refusal;
      bytes = ConvertedBmp(*picture, ConvertedFormFor(source, choices));
    } else if (has("convert") && given["convert"].as<bool>()) {
      // A picture of a kind the engine reads, decoded here as velmora-kit decodes it.
      const auto decoding = DecodeInEngine(name, FromJs(given["bytes"]));
      if (!decoding || !decoding->Picture) return decoding ? decoding->Refusal : Refused(Problem::InvalidBitmap);
      bytes = ConvertedBmp(*decoding->Picture, ConvertedFormFor(source, choices));
    } else {
      bytes = FromJs(given["bytes"]);
    }
    const PictureFile file(name, bytes);
    return LoadPicture(image, file.Name());
  }

private:
  val pictures_;
  std::vector<int> order_;
  std::size_t next_ = 0;
};

// velmora-kit's words for a kit not exported because of one of its pictures.
std::string NotExported(const std::string& picture) {
  return OutcomeText(Refused(Problem::NotExportedUnusable, {picture}));
}

}  // namespace

val ExportSteps(const std::string& kitName, const val& kitBytes, const val& pictures, int ownPalette,
                const val& choices, bool force) {
  return Gathered([&] {
    val result = val::object();
    StoredKit stored = KitOfStored(kitBytes);
    std::vector<std::uint8_t>& kit = stored.Bytes;
    if (const Outcome checked = stored.Read ? CheckKitBytes(kit) : stored.Read; !checked) {
      result.set("refused", Message(OutcomeText(KitRefusal(kitName, checked)), ErrorCaption));
      return result;
    }
    // A whole kit is refused for its directory, as velmora-kit refuses it, unless told.
    if (const auto misplaced = FirstMisplacedSlot(ReadFshDirectory(kit)); misplaced && !force) {
      result.set("refused", Message(MisplacedRefusal(*misplaced), ErrorCaption));
      return result;
    }
    ExportRequest request;
    request.Choices = ChoicesFromJs(choices);
    for (int t = 0; t < ImageTypes; ++t)
      if (Given(pictures, t)) request.Pictures[std::size_t(t)] = pictures[t]["name"].as<std::string>();
    if (ownPalette >= 0 && ownPalette < ImageTypes && Given(pictures, ownPalette))
      request.OwnPalette = KitImageType(ownPalette);
    if (ExportSteps(request).empty()) {
      result.set("refused", MessageOf(Refused(Problem::NoPicture)));
      return result;
    }
    StepPictures given(pictures, request);
    request.LoadArt = [&](const std::string&, TrueColourArt& art) { return given.Art(choices, art); };
    const ExportPlan plan =
        PlanExport(kit, request, [&](const std::string&, PaletteSource source, GBitmap& image) {
          return given.Load(source, request.Choices, image);
        });
    if (!plan.Result) {
      if (!OutcomeText(plan.Result).empty()) result.set("about", MessageOf(plan.Result));
      result.set("refused", Message(NotExported(plan.Subject), ErrorCaption));
      return result;
    }
    std::vector<std::uint8_t> bytes;
    if (const Outcome packed = StoredKitBytes(kitName, plan.Kit, stored.Packed, bytes); !packed) {
      result.set("refused", Message(OutcomeText(packed), ErrorCaption));
      return result;
    }
    result.set("kit", ToJs(bytes));
    result.set("written", plan.Described);
    const bool changed = plan.ChangedBytes > 0;
    result.set("changed", changed);
    result.set("status", ExportedStepsStatus(plan.Described, changed, kitName));
    SetNotes(result, kitName, plan);
    return result;
  });
}
