#include "app/Unit1.h"

#include <filesystem>

#include "app/Export.h"
#include "kit/StatusLine.h"
#include "kit/Fsh.h"
#include "image/BitmapLoad.h"
#include "kit/LoadPicture.h"
#include "platform/Graphics.h"
#include "platform/widgets/Settings.h"

TForm1* Form1 = nullptr;

namespace {

// Keys beside the buttons' mnemonics.
constexpr const char* LoadShortCut = "Ctrl+O";
constexpr const char* QuitShortCut = "Ctrl+Q";

// What the window remembers between runs: the folder of the last picture, and the last kit.
constexpr const char* PictureFolderSetting = "LoadPicture/Folder";
constexpr const char* KitFileSetting = "ToFsh/Kit";

// A picture the load refuses, in a box with the stop sign as every refusal of the window;
// a file that cannot be opened was said already by the preview's decoder.
void ShowPictureRefusal(const Outcome& outcome) {
  if (outcome.Kind == OutcomeKind::NotEightBit || outcome.Kind == OutcomeKind::Refused)
    Application->MessageBox(OutcomeText(outcome), ErrorCaption, MB_OK | MB_ICONSTOP);
}

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) { LoadDescription(this); }

TForm1::~TForm1() { ReleasePixels(WorkImage); }

void TForm1::FormCreate(TObject*) {
  ComboBox1->SetItemIndex(static_cast<int>(KitImageType::Front));
  AddShortCut(LoadShortCut, [this](TObject*) { BitBtn1->click(); });
  AddShortCut(QuitShortCut, [this](TObject*) { Close(); });
  if (const std::string folder = ReadUserSetting(PictureFolderSetting); !folder.empty())
    OpenDialog1->SetInitialDir(folder);
  if (const std::string kit = ReadUserSetting(KitFileSetting); !kit.empty()) SaveDialog1->SetFileName(kit);
}

// Kept for the next run; a run that chose nothing leaves what the last one kept.
void TForm1::FormClose(TObject*) {
  if (const std::string& picture = OpenDialog1->FileName(); !picture.empty())
    WriteUserSetting(PictureFolderSetting, std::filesystem::path(picture).parent_path().string());
  if (const std::string& kit = SaveDialog1->FileName(); !kit.empty()) WriteUserSetting(KitFileSetting, kit);
}

void TForm1::BitBtn1Click(TObject*) {
  if (Busy) return;
  if (!OpenDialog1->Execute()) return;
  OpenPicture(OpenDialog1->FileName());
}

void TForm1::FormDropFile(TObject*, const std::string& FileName) { OpenPicture(FileName); }

void TForm1::OpenPicture(const std::string& fileName) {
  if (Busy) return;
  OpenDialog1->SetFileName(fileName);
  TBitmap& preview = *Image1->Picture()->Bitmap();
  const auto clear = [&preview] {
    preview.SetWidth(0);
    preview.SetHeight(0);
  };
  Outcome loaded;
  try {
    loaded = LoadPicture(WorkImage, fileName, [&](std::span<const std::uint8_t> head, std::span<const std::uint8_t> rows) {
      ShowLoadedPicture(preview, fileName, head, rows);
    });
  } catch (...) {
    // Nothing is shown, as nothing can be exported; the application's exception display
    // says why.
    clear();
    StatusBar1->SetSimpleText(NotLoadedStatus(fileName));
    throw;
  }
  // A damaged file is shown as nothing, and said to be damaged.
  if (loaded.Kind == OutcomeKind::Refused) clear();
  StatusBar1->SetSimpleText(loaded.Ok() ? LoadedStatus(fileName, preview.Width(), preview.Height())
                                        : RefusedPictureStatus(loaded, WorkImage.InfoHeader, fileName));
  ShowPictureRefusal(loaded);
}

void TForm1::BitBtn3Click(TObject*) { ExportKit(*this); }

bool TForm1::CloseQuery() {
  if (!Busy) return true;
  CloseRequested = true;
  return false;
}
