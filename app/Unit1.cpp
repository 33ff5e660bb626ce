#include "app/Unit1.h"

#include "app/Export.h"
#include "kit/Fsh.h"
#include "kit/LoadPicture.h"
#include "platform/Graphics.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner) { LoadDescription(this); }

TForm1::~TForm1() { ReleasePixels(WorkImage); }

void TForm1::FormCreate(TObject*) { ComboBox1->SetItemIndex(static_cast<int>(KitImageType::Front)); }

void TForm1::BitBtn1Click(TObject*) {
  if (Busy) return;
  if (!OpenDialog1->Execute()) return;
  OpenPicture(OpenDialog1->FileName());
}

void TForm1::FormDropFile(TObject*, const std::string& FileName) { OpenPicture(FileName); }

void TForm1::OpenPicture(const std::string& fileName) {
  if (Busy) return;
  OpenDialog1->SetFileName(fileName);
  LoadPictureShown(WorkImage, *Image1->Picture()->Bitmap(), fileName);
}

void TForm1::BitBtn3Click(TObject*) { ExportKit(*this); }

bool TForm1::CloseQuery() {
  if (!Busy) return true;
  CloseRequested = true;
  return false;
}
