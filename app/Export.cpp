#include "app/Export.h"

#include <string>
#include <vector>

#include "app/StatusLine.h"
#include "app/Unit1.h"
#include "kit/KitCommit.h"
#include "kit/KitFile.h"
#include "platform/widgets/Forms.h"

namespace {

void Refuse(const std::string& text) {
  Application->MessageBox(text, ErrorCaption, MB_OK | MB_ICONSTOP);
}

void Status(TForm1& form, const std::string& text) { form.StatusBar1->SetSimpleText(text); }

// Holds both commands off while the export works: the colour reduction lets clicks through.
// A close asked for meanwhile follows once the export is done.
class CommandLock {
public:
  explicit CommandLock(TForm1& form) : form_(form) { Hold(true); }
  ~CommandLock() {
    Hold(false);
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

// The two selections as they stand when "To &FSH" is pressed; any palette item but the
// first is the picture's own colours.
ExportChoices ChoicesOf(const TForm1& form) {
  ExportChoices choices;
  choices.Source = form.RadioGroup1->ItemIndex() == int(PaletteSource::ExistingFshPalette)
                       ? PaletteSource::ExistingFshPalette
                       : PaletteSource::BmpPalette;
  const int type = form.ComboBox1->ItemIndex();
  if (type >= int(KitImageType::Front) && type <= int(KitImageType::Sleeve)) choices.Image = KitImageType(type);
  return choices;
}

}  // namespace

void ExportKit(TForm1& Form) {
  if (Form.Busy) return;
  if (!Form.WorkImage.Pixels) {
    Status(Form, NoPictureStatus());
    Refuse(NoPictureText);
    return;
  }
  if (!Form.SaveDialog1->Execute()) return;
  const std::string name = Form.SaveDialog1->FileName();
  KitFile kit;
  const Outcome opened = OpenKit(name, KitAccess::Export, kit);
  if (!kit.Notice.empty()) Application->MessageBox(kit.Notice, Application->Title(), MB_OK | MB_ICONINFORMATION);
  if (!opened) {
    Status(Form, KitRefusedStatus(name));
    Refuse(KitRefusalText(name, opened.Reason));
    return;
  }

  CommandLock lock(Form);
  KitExportJob job{
      Form.WorkImage,
      *Form.Image1->Picture()->Bitmap(),
      ChoicesOf(Form),
      [&Form](bool shown) { Form.Label4->SetVisible(shown); },
      [&Form] { Form.Image1->Refresh(); },
      // The window stays drawn while the reduction works.
      [] { Application->ProcessMessages(); },
  };
  Status(Form, ExportingStatus(name));
  Outcome written;
  try {
    std::vector<std::uint8_t> result = kit.Bytes;
    const KitExportPlan plan = PrepareKitExport(job, result);
    const bool changed = result != kit.Bytes;
    written = CommitKitWrites(kit, plan.Writes, result);
    Status(Form, ExportedStatus(written, plan, changed, name));
  } catch (...) {
    // The application's exception display says why.
    Status(Form, ExportStoppedStatus(name));
    throw;
  }
  if (!written) Refuse(written.Reason);
}
