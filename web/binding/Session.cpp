#include "Session.h"

#include <fstream>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "JsBytes.h"
#include "Choices.h"
#include "Convert.h"
#include "LoadHints.h"
#include "Messages.h"
#include "PictureFiles.h"
#include "Preview.h"
#include "StoredKit.h"
#include "platform/graphics/BitmapLoad.h"
#include "image/GBitmap.h"
#include "kit/KitCommit.h"
#include "kit/ExportPlan.h"
#include "kit/FshDirectory.h"
#include "kit/LoadPicture.h"
#include "kit/SmoothExport.h"
#include "kit/StatusLine.h"
#include "platform/Bmp.h"
#include "platform/ByteOrder.h"
#include "platform/graphics/Graphics.h"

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
// loaded is what the load came to, or none when it raised; the status bar says it as the
// window's does.
val Loaded(const Session& session, const std::string& name, const std::optional<Outcome>& loaded, val result) {
  result.set("exportable", session.Image.Pixels != nullptr);
  result.set("preview", PreviewOf(session.Preview));
  result.set("status", !loaded        ? NotLoadedStatus(name)
                       : loaded->Ok() ? LoadedStatus(name, session.Preview.Width(), session.Preview.Height())
                                      : RefusedPictureStatus(*loaded, session.Image.InfoHeader, name));
  return result;
}

// Nothing to export and nothing shown, as after a load that failed.
void Forget(Session& session) {
  ReleasePixels(session.Image);
  session.Preview.SetWidth(0);
  session.Preview.SetHeight(0);
}

// The window's load: the picture shown in the preview, or nothing when it cannot be.
Outcome LoadShown(Session& session, const std::string& file) {
  Outcome loaded;
  try {
    loaded = LoadPicture(session.Image, file, [&](std::span<const std::uint8_t> head, std::span<const std::uint8_t> rows) {
      ShowLoadedPicture(session.Preview, file, head, rows);
    });
  } catch (...) {
    Forget(session);
    throw;
  }
  if (loaded.Kind == OutcomeKind::Refused) Forget(session);
  return loaded;
}

bool BeginsWithBmpSignature(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::uint8_t head[sizeof BmpSignature] = {};
  return in.read(reinterpret_cast<char*>(head), sizeof head) &&
         ReadLittle(head, sizeof head, 0, sizeof head) == BmpSignature;
}

}  // namespace

val LoadPictureFile(const std::string& name) {
  Session& session = TheSession();
  session.Converted.reset();
  std::optional<Outcome> loaded;
  bool bmpSignature = false;
  val result = Gathered([&] {
    const PictureFile file(name);
    bmpSignature = BeginsWithBmpSignature(file.Name());
    loaded = LoadShown(session, file.Name());
    val shown = val::object();
    shown.set("messages", LoadMessages(*loaded));
    return shown;
  });
  if (const std::string hint = ConvertHint(name, loaded, bmpSignature); !hint.empty()) result.set("hint", hint);
  return Loaded(session, name, loaded, result);
}

val ForgetPicture(const std::string& name) {
  Session& session = TheSession();
  session.Converted.reset();
  Forget(session);
  return Loaded(session, name, std::nullopt, val::object());
}

namespace {

// Converts the picture and loads the result as the window loads a BMP file.
val LoadConverted(Session& session, const ConvertedPicture& picture) {
  const std::vector<std::uint8_t> bmp = ConvertedBmp(picture.Picture, picture.Form);
  std::optional<Outcome> loaded;
  val result = Gathered([&] {
    const PictureFile file(picture.Name, bmp);
    loaded = LoadShown(session, file.Name());
    val shown = val::object();
    shown.set("messages", LoadMessages(*loaded));
    return shown;
  });
  result.set("converted", ToJs(bmp));
  return Loaded(session, picture.Name, loaded, result);
}

// A picture refused before it is converted: as any other refused load, it leaves nothing of
// the picture before it to export.
val Refusal(const std::string& name, const Outcome& refused) {
  Session& session = TheSession();
  session.Converted.reset();
  Forget(session);
  val result = val::object();
  result.set("refused", Message(OutcomeText(refused), ErrorCaption));
  return Loaded(session, name, std::nullopt, result);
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
  Outcome refusal;
  std::optional<DecodedPicture> picture = BrowserPicture(name, FromJs(rgba), width, height, refusal);
  if (!picture) return Refusal(name, refusal);
  return LoadDecoded(name, std::move(*picture), paletteSource, choices);
}

val LoadConvertedFile(const std::string& name, const val& bytes, int paletteSource, const val& choices) {
  std::optional<EngineDecoding> decoding = DecodeInEngine(name, FromJs(bytes));
  if (!decoding) return val::null();
  if (!decoding->Picture) return Refusal(name, decoding->Refusal);
  return LoadDecoded(name, std::move(*decoding->Picture), paletteSource, choices);
}

bool IsExportableBmp(const val& head, double size) { return IsEightBitUncompressedBmpFile(FromJs(head), size); }

val PictureRefusal() {
  return TheSession().Image.Pixels ? val::null() : MessageOf(Refused(Problem::NoPicture));
}

val ExportPicture(const std::string& kitName, const val& kitBytes, int imageType, int paletteSource,
                  const val& choices, bool force) {
  return Gathered([&] {
    Session& session = TheSession();
    val result = val::object();
    if (!session.Image.Pixels) {
      result.set("refused", MessageOf(Refused(Problem::NoPicture)));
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
      result.set("refused", Message(OutcomeText(KitRefusal(kitName, checked)), ErrorCaption));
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
    KitExportJob job{session.Image, fixed, {}, [&] { ShowPicture(session.Preview, session.Image); }, {}};
    const ExportPlan plan =
        smooth ? PlanExport(kit,
                            session.Converted ? ArtOfDecoded(DecodedPicture(session.Converted->Picture))
                                              : ArtOfBitmap(session.Image),
                            KitImageType(imageType), fixed.Source, colourChoices)
               : PlanExport(kit, job);
    // A picture the export cannot use ends the call as the window's exception display
    // shows it: that message alone.
    if (!plan.Result) {
      val stopped = val::object();
      val messages = val::array();
      messages.call<void>("push", MessageOf(plan.Result));
      stopped.set("messages", messages);
      return stopped;
    }
    result.set("preview", PreviewOf(session.Preview));
    // A kit that already holds every byte is not written, and the status bar says so.
    const bool changed = plan.ChangedBytes > 0;
    result.set("changed", changed);
    result.set("status", ExportedStatus(Done(), plan, changed, kitName));
    std::vector<std::uint8_t> bytes;
    if (const Outcome packed = StoredKitBytes(kitName, plan.Kit, stored.Packed, bytes); !packed) {
      result.set("refused", Message(OutcomeText(packed), ErrorCaption));
      return result;
    }
    result.set("kit", ToJs(bytes));
    result.set("written", WrittenPhrase(plan));
    SetNotes(result, kitName, plan);
    return result;
  });
}
