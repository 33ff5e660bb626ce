/*
 * Records what reaches the form: the handlers append their name to calls, most with the sender's
 * name as well, so a test can check afterwards which ran and in what order. The constructor loads
 * the form's description, and the public flags, set by the test beforehand, decide the answers of
 * CloseQuery and DropQuery and whether BitBtn2Click throws.
 */
#pragma once
// A small form of the tests' own, built from TestForm.ui.

#include <string>
#include <vector>

#include "platform/widgets/Controls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Forms.h"
#include "ui_TestForm.h"

class TTestForm : public TForm, public Ui::TTestForm {
public:
  explicit TTestForm(TComponent* Owner) : TForm(Owner) { LoadDescription(this); }

  void FormCreate(TObject* Sender) { calls.push_back("FormCreate:" + Name(Sender)); }
  void FormClose(TObject* Sender) { calls.push_back("FormClose:" + Name(Sender)); }
  void BitBtn1Click(TObject* Sender) { calls.push_back("BitBtn1Click:" + Name(Sender)); }
  // Throws halfway; the second half must never run.
  void BitBtn2Click(TObject*) {
    calls.push_back("BitBtn2Click");
    // With throwIn2 at its default, calls gains one entry from this handler; clearing the flag
    // first gives two.
    if (throwIn2) throw Exception("Something went wrong");
    calls.push_back("BitBtn2Click finished");
  }

  void FormDropFile(TObject* Sender, const std::string& FileName) {
    calls.push_back("FormDropFile:" + Name(Sender) + ":" + FileName);
  }

  BEGIN_HANDLERS(TTestForm)
    HANDLER(FormCreate)
    HANDLER(FormClose)
    HANDLER(BitBtn1Click)
    HANDLER(BitBtn2Click)
    HANDLER(FormDropFile)
  END_HANDLERS

  bool CloseQuery() override { return allowClose; }
  bool DropQuery() override { return allowDrop; }

  std::vector<std::string> calls;
  bool throwIn2 = true;
  bool allowClose = true;
  bool allowDrop = true;

private:
  // A null sender is written as "null" instead of being dereferenced.
  static std::string Name(TObject* sender) { return sender ? sender->objectName().toStdString() : "null"; }
};
