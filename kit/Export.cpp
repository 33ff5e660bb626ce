/*
 * Runs one export from the form: checks, colour step, preview, then the writes to the kit file.
 * The form's WorkImage is the shared state: ProcessPicture changes its palette in place, and
 * WriteKitPalette and the level rendering come after that, so the order matters. Helpers report
 * failure by returning false, which ends the export at that step.
 */
#include "kit/Export.h"

#include <cstring>
#include <string>

#include "app/Unit1.h"
#include "image/Palette.h"
#include "image/GBitmap.h"
#include "kit/Fsh.h"
#include "kit/MipLevel.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Stream.h"

namespace {

constexpr const char* NoPictureText =
    "There is no picture to export. Load an 8-bit BMP picture first.";

void Refuse(const std::string& text) {
  Application->MessageBox(text, ErrorCaption, MB_OK | MB_ICONSTOP);
}

// "Processing ..." stays up while the picture is worked on, and goes again even when a step
// raises.
class ProcessingNotice {
public:
  explicit ProcessingNotice(TForm1& form) : form_(form) { form_.Label4->SetVisible(true); }
  ~ProcessingNotice() { form_.Label4->SetVisible(false); }
  ProcessingNotice(const ProcessingNotice&) = delete;
  ProcessingNotice& operator=(const ProcessingNotice&) = delete;

private:
  TForm1& form_;
};

// Holds both commands off while the export works: the colour reduction lets clicks through.
// A close asked for meanwhile follows once the export is done.
class CommandLock {
public:
  explicit CommandLock(TForm1& form) : form_(form) { Hold(true); }
  ~CommandLock() {
    Hold(false);
    // Busy is cleared before this, so Close does not run on a form still marked busy. The lock
    // lives until ExportKit returns, so a pending close also waits for its error message.
    if (form_.CloseRequested) form_.Close();
  }
  CommandLock(const CommandLock&) = delete;
  CommandLock& operator=(const CommandLock&) = delete;

private:
  void Hold(bool busy) {
    form_.Busy = busy;
    form_.BitBtn1->SetEnabled(!busy);
    form_.BitBtn3->SetEnabled(!busy);
  }
  TForm1& form_;
};

// The radio items must stand in the order of the PaletteSource values, since the index is compared
// directly.
bool SelectedSourceIs(TForm1& Form, PaletteSource source) {
  return Form.RadioGroup1->ItemIndex() == static_cast<int>(source);
}

// Brings the working image into the kit range and shows it in the preview. False when the
// kit palette could not be read; the user has been told.
bool ProcessPicture(TForm1& Form) {
  ProcessingNotice notice(Form);
  GBitmap& image = Form.WorkImage;
  if (SelectedSourceIs(Form, PaletteSource::ExistingFshPalette)) {
    RGBQUAD kitPalette[PaletteEntries];
    // Read into a local table first, so a failed read leaves the working image unchanged.
    if (!ReadKitPalette(Form.SaveDialog1->FileName(), kitPalette)) {
      Refuse("Cannot read the kit palette of " + Form.SaveDialog1->FileName() + ".");
      return false;
    }
    KitPaletteColourStep(image, kitPalette);
  } else {
    OwnPaletteColourStep(image);
  }
  // Entries below KitRangeStart are blanked only after the colour step has run, and before the
  // preview is made, so the preview shows the final table.
  std::memset(image.Palette, 0, KitRangeStart * sizeof(RGBQUAD));

  TMemoryStream stream;
  WriteBitmapStream(image, stream);
  // Writing leaves the position at the end; loading reads from the current position, so it has to
  // go back to the start.
  stream.SetPosition(0);
  TBitmap* preview = Form.Image1->Picture()->Bitmap();
  preview->SetPixelFormat(pf8bit);
  preview->LoadFromStream(stream);
  Form.Image1->Refresh();
  return true;
}

bool WriteKitPalette(TForm1& Form) {
  GBitmap& image = Form.WorkImage;
  // Set in the working image itself, after the preview was taken from it.
  for (RGBQUAD& entry : image.Palette) entry.rgbReserved = 255;
  return WriteKitImage(Form.SaveDialog1->FileName(), reinterpret_cast<const std::uint8_t*>(image.Palette),
                       KitPaletteOffset, KitPaletteBytes, sizeof(RGBQUAD), 0, false);
}

bool WriteLevels(TForm1& Form) {
  const int type = Form.ComboBox1->ItemIndex();
  // A type outside this range has no levels and counts as success, so no error is shown.
  if (type < static_cast<int>(KitImageType::Front) || type > static_cast<int>(KitImageType::Sleeve))
    return true;
  // Stops at the first level that fails; those already written stay in the file.
  for (const KitSlot& slot : KitSlots(static_cast<KitImageType>(type)))
    if (!RenderMipLevel(Form, slot.Width, slot.Height, slot.Offset)) return false;
  return true;
}

}  // namespace

void ExportKit(TForm1& Form) {
  // Clicks are let through during the reduction, so a second call can arrive while the first still
  // runs.
  if (Form.Busy) return;
  if (!Form.WorkImage.Pixels) {
    Refuse(NoPictureText);
    return;
  }
  if (!Form.SaveDialog1->Execute()) return;
  const std::string kit = Form.SaveDialog1->FileName();
  if (const std::string problem = KitFileProblem(kit); !problem.empty()) {
    Refuse("Cannot use " + kit + " as a kit file: " + problem + ".");
    return;
  }

  CommandLock lock(Form);
  if (!ProcessPicture(Form)) return;

  // The palette is written only for BmpPalette; with another source the levels follow directly. If
  // the palette write fails, no level is tried.
  const bool written =
      (!SelectedSourceIs(Form, PaletteSource::BmpPalette) || WriteKitPalette(Form)) && WriteLevels(Form);
  if (!written)
    Refuse("Could not write to " + Form.SaveDialog1->FileName() +
           ". The kit file may now be only partly written.");
}
