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

#include "image/GBitmap.h"
#include "image/ConvertToEightBit.h"
#include "platform/Bmp.h"
#include "platform/Graphics.h"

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

}  // namespace

EMSCRIPTEN_BINDINGS(velmora) {
  emscripten::function("captions", &Captions);
  emscripten::function("version", &Version);
  emscripten::constant("bmpHeadBytes", BmpHeadBytes);
  // The largest pictures the engine takes from the browser's decoder: for the preview, and
  // to convert. The worker hands over no pixels of a larger one.
  emscripten::constant("maxPreviewPixels", double(MaxBitmapBytes / 3));
  emscripten::constant("maxConvertedPixels", double(MaxConvertedPixels));
  emscripten::function("picturePath", &PicturePath);
  emscripten::function("loadPictureFile", &LoadPictureFile);
  emscripten::function("loadConvertedPicture", &LoadConvertedPicture);
  emscripten::function("isExportableBmp", &IsExportableBmp);
  emscripten::function("previewNeedsBrowser", &PreviewNeedsBrowserDecoder);
  emscripten::function("exportPicture", &ExportPicture);
  emscripten::function("exportSteps", &ExportSteps);
  emscripten::function("readBackProblem", &ReadBackProblemOf);
  emscripten::function("commitMessage", &CommitMessage);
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
