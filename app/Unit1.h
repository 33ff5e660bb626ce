#pragma once
// Velmora's main window: load a picture, choose the image type and the palette source,
// export into a kit file. Its layout is the stored description Unit1.ui.

#include <string>

#include "image/GBitmap.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Forms.h"
#include "ui_Unit1.h"

class TForm1 : public TForm, public Ui::TForm1 {
public:
  explicit TForm1(TComponent* Owner);
  ~TForm1() override;

  void FormCreate(TObject* Sender);
  void FormClose(TObject* Sender);
  void BitBtn1Click(TObject* Sender);
  void BitBtn3Click(TObject* Sender);
  void FormDropFile(TObject* Sender, const std::string& FileName);

  BEGIN_HANDLERS(TForm1)
    HANDLER(FormCreate)
    HANDLER(FormClose)
    HANDLER(BitBtn1Click)
    HANDLER(BitBtn3Click)
    HANDLER(FormDropFile)
  END_HANDLERS

  // The load command for a chosen name, whether from the dialog, the command line or a drop;
  // the dialog then starts with that name. Refused while an export runs. The status bar then
  // says what was loaded, or what the picture is and what to do when it cannot be exported.
  void OpenPicture(const std::string& fileName);

  // The window stays open while an export runs; a close asked for meanwhile comes after it.
  bool CloseQuery() override;
  // A file dragged over the window while an export runs is refused, as "&Load Picture" is.
  bool DropQuery() override { return !Busy; }

  GBitmap WorkImage;
  // True while an export works on WorkImage. Its colour reduction lets clicks through, so
  // both commands check this first.
  bool Busy = false;
  bool CloseRequested = false;
};

extern TForm1* Form1;
