#include "app/Unit1.h"
#include "platform/Forms.h"

int main() {
  try {
    Application->Initialize();
    Application->SetTitle("Velmora");
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const Exception& exception) {
    Application->ShowException(exception);
  }
  return 0;
}
