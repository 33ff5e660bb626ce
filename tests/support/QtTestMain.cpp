// Runs a test program inside one Qt application, with the program's title so that
// exceptions show as the program shows them. No real modal window may open: a message box
// or file dialog that no test answers fails the test.

#include <QApplication>

#include <gtest/gtest.h>

#include "platform/widgets/Forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Test discovery runs the program without the test environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  Application->Initialize();
  Application->SetTitle("Velmora");
  SetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned) {
    ADD_FAILURE() << "unanswered message box \"" << caption << "\": " << text;
    return IDOK;
  });
  SetFileDialogHandler([](const FileDialogRequest&) -> std::optional<FileDialogAnswer> {
    ADD_FAILURE() << "unanswered file dialog";
    return std::nullopt;
  });
  const int result = RUN_ALL_TESTS();
  Application->DestroyForms();
  return result;
}
