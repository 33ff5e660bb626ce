// The application object: its seams, the exception display, event dispatch, the form
// list and the real Qt message box behind the seam.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

#include "TestForm.h"
#include "platform/widgets/QtSupport.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(Application, MessageBoxAndProcessMessagesGoThroughTheSeams) {
  // Takes the place of the real box while it lives, so nothing opens and the call is answered with
  // IDOK.
  testsupport::MessageBoxRecorder boxes;
  EXPECT_EQ(Application->MessageBox("Only 8 bit", "Error", MB_OK), IDOK);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Only 8 bit");
  EXPECT_EQ(boxes.shown[0].caption, "Error");
  EXPECT_EQ(boxes.shown[0].flags, MB_OK);

  int dispatched = 0;
  // The method and the free function both have to reach this one handler, hence the count of 2. It
  // refers to a local variable, so the previous handler is put back before the test ends.
  auto previous = SetProcessMessagesHandler([&] { ++dispatched; });
  Application->ProcessMessages();
  ProcessPendingMessages();
  EXPECT_EQ(dispatched, 2);
  SetProcessMessagesHandler(std::move(previous));
}

TEST(Application, HandleEventShowsWhateverEscapes) {
  Application->SetTitle("Velmora");
  testsupport::MessageBoxRecorder boxes;
  bool ran = false;
  Application->HandleEvent([&] { ran = true; });
  EXPECT_TRUE(ran);
  Application->HandleEvent([] { throw Exception("Bitmap image is not valid"); });
  Application->HandleEvent([] { throw std::runtime_error("plain failure"); });
  // An int carries no message to read, so the box falls back to a fixed text.
  Application->HandleEvent([] { throw 42; });
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(boxes.shown[0].text, "Bitmap image is not valid");
  EXPECT_EQ(boxes.shown[1].text, "plain failure");
  EXPECT_EQ(boxes.shown[2].text, UnknownExceptionText);
  for (const auto& shown : boxes.shown) {
    EXPECT_EQ(shown.caption, "Velmora");
    EXPECT_EQ(shown.flags, MB_OK | MB_ICONSTOP);
  }
}

// CreateForm sets it through a reference. It must not be followed after Run returns, as the form
// is gone by then.
TTestForm* Created = nullptr;

TEST(Application, CreateFormMakesTheFirstFormMainAndRunEndsWhenItCloses) {
  ASSERT_EQ(Application->MainForm(), nullptr);
  Application->CreateForm(Created);
  TTestForm* second = nullptr;
  Application->CreateForm(second);
  EXPECT_EQ(Application->MainForm(), Created);
  EXPECT_EQ(Created->calls, (std::vector<std::string>{"FormCreate:TestForm"}));
  EXPECT_EQ(second->calls.size(), 1u);

  bool shown = false;
  // Queued before Run, which blocks until the main form closes; the timer fires once its event
  // loop turns. The second form is never closed here, so closing the first is enough to end Run.
  QTimer::singleShot(0, [&] {
    shown = Created->isVisible();
    Created->Close();
  });
  Application->Run();
  EXPECT_TRUE(shown);
  EXPECT_EQ(Application->MainForm(), nullptr);  // the forms are gone
}

// The real box behind the seam, answered by a timer.
TEST(Application, ShowExceptionOpensAStopBoxWithOneOkButton) {
  // All three handlers are kept so that they can be put back below, since InstallQtSeams sets up
  // the real ones for the whole program.
  auto previousBox = SetMessageBoxHandler(nullptr);
  auto previousDispatch = SetProcessMessagesHandler(nullptr);
  auto previousDialog = SetFileDialogHandler(nullptr);
  InstallQtSeams();
  Application->SetTitle("Velmora");

  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  qsizetype buttons = 0;
  // ShowException blocks while the box is open, so the answer is queued first and runs inside the
  // box's own event loop. What the test checks is copied out before the click, which closes the
  // box and lets ShowException return.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    text = box->text();
    title = box->windowTitle();
    icon = box->icon();
    buttons = box->buttons().size();
    box->button(QMessageBox::Ok)->click();
  });
  Application->ShowException(Exception("Cannot open file \"x.bmp\"."));
  EXPECT_EQ(text, "Cannot open file \"x.bmp\".");
  EXPECT_EQ(title, "Velmora");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, 1);

  SetMessageBoxHandler(std::move(previousBox));
  SetProcessMessagesHandler(std::move(previousDispatch));
  SetFileDialogHandler(std::move(previousDialog));
}

}  // namespace
