#include "Session.h"

#include <optional>
#include <utility>
#include <vector>

#include "JsBytes.h"
#include "Choices.h"
#include "Convert.h"
#include "Messages.h"
#include "PictureFiles.h"
#include "Preview.h"
#include "StoredKit.h"
#include "image/GBitmap.h"
#include "kit/KitCommit.h"
#include "kit/ExportPlan.h"
#include "kit/FshDirectory.h"
#include "kit/LoadPicture.h"
#include "kit/SmoothExport.h"
#include "platform/Graphics.h"

using emscripten::val;

namespace {

// A converted picture's decoding, kept until its first export: velmora-kit converts a
// picture for the palette source of the export, which the page knows for sure only then.
struct ConvertedPicture {
  std::string Name;
  DecodedPicture Picture;
  ConvertedForm Form;  // as it was converted
};

struct Session {
  GBitmap Image;
  TBitmap Preview;
  std::optional<ConvertedPicture> Converted;  // until the first export of the load
};

Session& TheSession() {
  static Session session;
  return session;
}

// What the load left, whether it succeeded or not: a failed load leaves the preview empty.
val Loaded(const Session& session, val result) {
  result.set("exportable", session.Image.Pixels != nullptr);
  result.set("preview", PreviewOf(session.Preview));
  return result;
}

}  // namespace

val LoadPictureFile(const std::string& name) {
  Session& session = TheSession();
  session.Converted.reset();
  val result = Gathered([&] {
    const PictureFile file(name);
    val loaded = val::object();
    loaded.set("messages", LoadMessages(LoadPicture(session.Image, session.Preview, file.Name())));
    return loaded;
  });
  return Loaded(session, result);
}

namespace {

// Converts the picture and loads the result as the window loads a BMP file.
val LoadConverted(Session& session, const ConvertedPicture& picture) {
  const std::vector<std::uint8_t> bmp = ConvertedBmp(picture.Picture, picture.Form);
  val result = Gathered([&] {
    const PictureFile file(picture.Name, bmp);
    val loaded = val::object();
    loaded.set("messages", LoadMessages(LoadPicture(session.Image, session.Preview, file.Name())));
    return loaded;
  });
  result.set("converted", ToJs(bmp));
  return Loaded(session, result);
}

val Refusal(const std::string& text) {
  val result = val::object();
  result.set("refused", Message(text, ErrorCaption));
  return result;
}

val LoadDecoded(const std::string& name, DecodedPicture&& picture, int paletteSource, const val& choices) {
  Session& session = TheSession();
  session.Converted = ConvertedPicture{name, std::move(picture),
                                       ConvertedFormFor(PaletteSource(paletteSource), ChoicesFromJs(choices))};
  val result = LoadConverted(session, *session.Converted);
  if (!session.Image.Pixels) session.Converted.reset();
  return result;
}

}  // namespace

val LoadConvertedPicture(const std::string& name, const val& rgba, int width, int height, int paletteSource,
                         const val& choices) {
  std::string refusal;
  std::optional<DecodedPicture> picture = BrowserPicture(name, FromJs(rgba), width, height, refusal);
  if (!picture) return Refusal(refusal);
  return LoadDecoded(name, std::move(*picture), paletteSource, choices);
}

val LoadConvertedFile(const std::string& name, const val& bytes, int paletteSource, const val& choices) {
  std::optional<EngineDecoding> decoding = DecodeInEngine(name, FromJs(bytes));
  if (!decoding) return val::null();
  if (!decoding->Picture) return Refusal(decoding->Refusal);
  return LoadDecoded(name, std::move(*decoding->Picture), paletteSource, choices);
}

bool IsExportableBmp(const val& head, double size) { return IsEightBitUncompressedBmpFile(FromJs(head), size); }

val PictureRefusal() {
  return TheSession().Image.Pixels ? val::null() : Message(NoPictureText, ErrorCaption);
}

val ExportPicture(const std::string& kitName, const val& kitBytes, int imageType, int paletteSource,
                  const val& choices, bool force) {
  return Gathered([&] {
    Session& session = TheSession();
    val result = val::object();
    if (!session.Image.Pixels) {
      result.set("refused", Message(NoPictureText, ErrorCaption));
      return result;
    }
    const ColourChoices colourChoices = ChoicesFromJs(choices);
    // Scaled smoothly, each level is made from the picture's true colours (the browser's
    // decoding of a converted picture, or the 8-bit one's colours), and the working image
    // stays as it was loaded, so that a second export starts from the same picture.
    const bool smooth = imageType >= int(KitImageType::Front) && imageType <= int(KitImageType::Sleeve) &&
                        ScalingFromJs(choices, session.Converted.has_value()) == Scaling::Smooth;
    // A picture converted for other choices is converted again for these.
    const ConvertedForm form = ConvertedFormFor(PaletteSource(paletteSource), colourChoices);
    const std::optional<ConvertedPicture> converted =
        smooth ? std::optional<ConvertedPicture>() : std::exchange(session.Converted, std::nullopt);
    if (converted && !(converted->Form == form)) {
      ConvertedPicture again = *converted;
      again.Form = form;
      const val loaded = LoadConverted(session, again);
      if (!session.Image.Pixels) return loaded;
      result.set("converted", loaded["converted"]);
    }
    StoredKit stored = KitOfStored(kitBytes);
    std::vector<std::uint8_t>& kit = stored.Bytes;
    if (const Outcome checked = stored.Read ? CheckKitBytes(kit) : stored.Read; !checked) {
      result.set("refused", Message(KitRefusalText(kitName, checked.Reason), ErrorCaption));
      return result;
    }
    if (const auto misplaced = FirstMisplacedSlot(ReadFshDirectory(kit)); misplaced && !force) {
      result.set("refused", Message(MisplacedRefusal(*misplaced), ErrorCaption));
      return result;
    }
    ExportChoices fixed{PaletteSource::BmpPalette, std::nullopt, colourChoices};
    if (paletteSource == int(PaletteSource::ExistingFshPalette)) fixed.Source = PaletteSource::ExistingFshPalette;
    if (imageType >= int(KitImageType::Front) && imageType <= int(KitImageType::Sleeve))
      fixed.Image = KitImageType(imageType);
    KitExportJob job{session.Image, session.Preview, fixed, {}, {}, {}};
    const ExportPlan plan =
        smooth ? PlanExport(kit,
                            session.Converted ? ArtOfDecoded(DecodedPicture(session.Converted->Picture))
                                              : ArtOfBitmap(session.Image),
                            KitImageType(imageType), fixed.Source, colourChoices)
               : PlanExport(kit, job);
    result.set("preview", PreviewOf(session.Preview));
    std::vector<std::uint8_t> bytes;
    if (const Outcome packed = StoredKitBytes(kitName, plan.Kit, stored.Packed, bytes); !packed) {
      result.set("refused", Message(packed.Reason, ErrorCaption));
      return result;
    }
    result.set("kit", ToJs(bytes));
    result.set("written", plan.Described);
    result.set("changedBytes", double(plan.ChangedBytes));
    SetNotes(result, kitName, plan);
    return result;
  });
}
