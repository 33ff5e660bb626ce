// What the page's worker calls: the engine's load, export, conversion and looks inside a
// kit, on bytes the page hands over.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>

#include "Commit.h"
#include "Look.h"
#include "Messages.h"
#include "PictureFiles.h"
#include "PaletteText.h"
#include "Session.h"
#include "Sheet.h"
#include "Steps.h"

#include "JsBytes.h"
#include "image/BmpDecode.h"
#include "image/ConvertToEightBit.h"
#include "image/GBitmap.h"
#include "image/PictureDecode.h"

namespace {

// The captions of the window's message boxes, for the page's own messages.
emscripten::val Captions() {
  emscripten::val captions = emscripten::val::object();
  captions.set("error", std::string(ErrorCaption));
  captions.set("application", std::string(ApplicationTitle));
  return captions;
}

// The version the page shows, as velmora --version says it.
std::string Version() { return VELMORA_VERSION; }

// Whether the engine decodes the picture whose first bytes are head itself, for Convert.
bool EngineDecodes(const emscripten::val& head) { return PictureKindOf(FromJs(head)) != PictureKind::Other; }

}  // namespace

EMSCRIPTEN_BINDINGS(velmora) {
  emscripten::function("captions", &Captions);
  emscripten::function("version", &Version);
  emscripten::constant("bmpHeadBytes", BmpLayoutBytes);
  // The largest picture the engine converts from the browser's decoder, which hands over
  // no pixels of a larger one.
  emscripten::constant("maxConvertedPixels", double(MaxConvertedPixels));
  emscripten::function("picturePath", &PicturePath);
  emscripten::function("loadPictureFile", &LoadPictureFile);
  emscripten::function("loadConvertedPicture", &LoadConvertedPicture);
  emscripten::function("forgetPicture", &ForgetPicture);
  emscripten::function("loadConvertedFile", &LoadConvertedFile);
  emscripten::function("engineDecodes", &EngineDecodes);
  emscripten::function("isExportableBmp", &IsExportableBmp);
  emscripten::function("exportPicture", &ExportPicture);
  emscripten::function("exportSteps", &ExportSteps);
  emscripten::function("readBackProblem", &ReadBackProblemOf);
  emscripten::function("commitMessage", &CommitMessage);
  emscripten::function("writeFailedStatus", &WriteFailedStatus);
  emscripten::function("kitReport", &KitReportOf);
  emscripten::function("lookProblem", &LookProblem);
  emscripten::function("kitTooLongRefusal", &KitTooLongRefusal);
  emscripten::function("kitSlots", &KitSlotPictures);
  emscripten::function("kitPalette", &KitPaletteColours);
  emscripten::function("paletteText", &PaletteText);
  emscripten::function("sheetLayout", &SheetLayoutOf);
  emscripten::function("sheetFont", &PageSheetFont);
  emscripten::function("pictureRefusal", &PictureRefusal);
}
