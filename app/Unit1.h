#pragma once
// Velmora's main window: load a picture, choose the image type and the palette source,
// export into a kit file. Its layout is the stored description Unit1.ui.

#include "image/GBitmap.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "ui_Unit1.h"

class TForm1 : public TForm, public Ui::TForm1 {
public:
  explicit TForm1(TComponent* Owner);
  ~TForm1() override;

  void FormCreate(TObject* Sender);
  void BitBtn1Click(TObject* Sender);
  void BitBtn3Click(TObject* Sender);

  BEGIN_HANDLERS(TForm1)
    HANDLER(FormCreate)
    HANDLER(BitBtn1Click)
    HANDLER(BitBtn3Click)
  END_HANDLERS

  // The window stays open while an export runs; a close asked for meanwhile comes after it.
  bool CloseQuery() override;

  GBitmap WorkImage;
  // True while an export works on WorkImage. Its colour reduction lets clicks through, so
  // both commands check this first.
  bool Busy = false;
  bool CloseRequested = false;
};

extern TForm1* Form1;
