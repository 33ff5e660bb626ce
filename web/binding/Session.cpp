#include "Session.h"

#include "JsBytes.h"
#include "Convert.h"
#include "Messages.h"
#include "PictureFiles.h"
#include "Preview.h"
#include "StoredKit.h"
#include "image/GBitmap.h"
#include "kit/KitCommit.h"
#include "kit/KitExport.h"
#include "kit/LoadPicture.h"
#include "platform/Graphics.h"

using emscripten::val;

namespace {

struct Session {
  GBitmap Image;
  TBitmap Preview;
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

val LoadPictureBytes(const std::string& name, const val& bytes, const val& decoded) {
  Session& session = TheSession();
  val result = Gathered([&] {
    const PictureFile file(name, FromJs(bytes));
    const DecodedByBrowser browser(BrowserPictureFromJs(decoded));
    LoadPictureShown(session.Image, session.Preview, file.Name());
    return val::object();
  });
  return Loaded(session, result);
}

val LoadConvertedPicture(const std::string& name, const val& rgba, int width, int height) {
  Session& session = TheSession();
  std::string refusal;
  const auto bmp = ConvertedBmp(name, rgba, width, height, refusal);
  if (!bmp) {
    val result = val::object();
    result.set("refused", Message(refusal, ErrorCaption));
    return result;
  }
  val result = Gathered([&] {
    const PictureFile file(name, *bmp);
    const DecodedByBrowser none(std::nullopt);
    LoadPictureShown(session.Image, session.Preview, file.Name());
    return val::object();
  });
  result.set("converted", ToJs(*bmp));
  return Loaded(session, result);
}

bool IsExportableBmp(const val& head) { return IsEightBitUncompressedBmp(FromJs(head)); }

bool PreviewNeedsBrowserDecoder(const val& head) { return PreviewNeedsBrowser(FromJs(head)); }

val PictureRefusal() {
  return TheSession().Image.Pixels ? val::null() : Message(NoPictureText, ErrorCaption);
}

val ExportPicture(const std::string& kitName, const val& kitBytes, int imageType, int paletteSource) {
  return Gathered([&] {
    Session& session = TheSession();
    val result = val::object();
    if (!session.Image.Pixels) {
      result.set("refused", Message(NoPictureText, ErrorCaption));
      return result;
    }
    StoredKit stored = KitOfStored(kitBytes);
    std::vector<std::uint8_t>& kit = stored.Bytes;
    if (const Outcome checked = stored.Read ? CheckKitBytes(kit) : stored.Read; !checked) {
      result.set("refused", Message(KitRefusalText(kitName, checked.Reason), ErrorCaption));
      return result;
    }
    const std::vector<std::uint8_t> original = kit;
    KitExportJob job{session.Image, session.Preview, [&] { return paletteSource; }, [&] { return imageType; }, {}, {}};
    const KitExportPlan plan = PrepareKitExport(job, kit);
    result.set("preview", PreviewOf(session.Preview));
    std::vector<std::uint8_t> bytes;
    if (const Outcome packed = StoredKitBytes(kitName, kit, stored.Packed, bytes); !packed) {
      result.set("refused", Message(packed.Reason, ErrorCaption));
      return result;
    }
    result.set("kit", ToJs(bytes));
    result.set("written", DescribePlan(plan));
    result.set("changedBytes", double(ChangedBytes(original, kit)));
    return result;
  });
}
