#include "app/Export.h"

#include <exception>
#include <string>
#include <vector>

#include "platform/graphics/BitmapLoad.h"
#include "kit/StatusLine.h"
#include "app/Unit1.h"
#include "kit/ExportPlan.h"
#include "platform/widgets/Forms.h"

namespace {

void Refuse(const std::string& text) {
  Application->MessageBox(text, ErrorCaption, MB_OK | MB_ICONSTOP);
}

void Status(TForm1& form, const std::string& text) { form.StatusBar1->SetSimpleText(text); }

// "<kit>: the file's directory does not put front-100x100 where the fixed layout expects it.
// It may not be a kit file. Write into it all the same?"
std::string MisplacedQuestion(const std::string& kit, const KitSlot& slot) {
  return OutcomeText(About(Because(OutcomeKind::Refused, Problem::MisplacedAsk, MisplacedProblem(slot)), kit));
}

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
    Refuse(OutcomeText(Refused(Problem::NoPicture)));
    return;
  }
  const ExportChoices choices = ChoicesOf(Form);
  if (!Form.SaveDialog1->Execute()) return;
  const std::string name = Form.SaveDialog1->FileName();

  CommandLock lock(Form);
  KitExportJob job{
      Form.WorkImage,
      choices,
      [&Form](bool shown) { Form.Label4->SetVisible(shown); },
      [&Form] {
        ShowPicture(*Form.Image1->Picture()->Bitmap(), Form.WorkImage);
        Form.Image1->Refresh();
      },
      // The window stays drawn while the reduction works.
      [] { Application->ProcessMessages(); },
  };
  KitWriteOrder order;
  order.Wait.Waiting = [&](const std::string& holder) {
    Status(Form, WaitingStatus(name, holder));
    Application->ProcessMessages();
  };
  // What the export raises, and a picture it cannot use, are the application's exception
  // display's to show, after the commit has written nothing.
  std::exception_ptr raised;
  const ExportPlanner plan = [&](const KitFile& kit) {
    Status(Form, ExportingStatus(name));
    try {
      ExportPlan planned = PlanExport(kit.Bytes, job);
      if (!planned.Result) Raise(planned.Result);
      return planned;
    } catch (...) {
      raised = std::current_exception();
      ExportPlan stopped;
      stopped.Result = Failed({});
      return stopped;
    }
  };
  ExportReport report = CommitExport(name, order, plan);
  if (!report.Notice.empty()) Application->MessageBox(report.Notice, Application->Title(), MB_OK | MB_ICONINFORMATION);
  // A file whose directory puts the kit's images elsewhere is likely no kit: written only
  // when the user says so.
  if (report.Misplaced) {
    if (Application->MessageBox(MisplacedQuestion(name, *report.Misplaced), Application->Title(),
                                MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK) {
      Status(Form, KitRefusedStatus(name));
      return;
    }
    order.Force = true;
    report = CommitExport(name, order, plan);
  }
  if (raised) {
    Status(Form, ExportStoppedStatus(name));
    std::rethrow_exception(raised);
  }
  if (!report.Opened) {
    Status(Form, KitRefusedStatus(name));
    Refuse(OutcomeText(report.Result));
    return;
  }
  Status(Form, ExportedStatus(report.Result, report.Plan, report.Plan.ChangedBytes != 0, name));
  if (!report.Result) {
    Refuse(OutcomeText(report.Result));
    return;
  }
  // The other images keep their pixels, which now show other colours.
  if (!report.Plan.Recoloured.empty() && report.Plan.OwnPalette)
    Application->MessageBox(name + ": " + RecolouredText(*report.Plan.OwnPalette, report.Plan.Recoloured) + ".",
                            Application->Title(), MB_OK | MB_ICONINFORMATION);
}
