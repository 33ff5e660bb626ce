// Qt's own message boxes and file dialogs behind the seams open over the window, whichever
// way a command came in, even while the window is not the active one (a window manager
// still mapping it, or a drop from a file manager that keeps the focus).

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/CommandLine.h"
#include "platform/widgets/QtSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/DropEvents.h"

namespace apptest {
namespace {

// What opened, as the timer that closed it found it.
struct Opened {
  bool box = false;
  bool fileDialog = false;
  QWidget* parent = nullptr;
  QWindow* transientParent = nullptr;
  std::string title;
  std::string text;  // a box's text, a file dialog's confirming button
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class DialogPlacement : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    previousBox_ = SetMessageBoxHandler(nullptr);
    previousDispatch_ = SetProcessMessagesHandler(nullptr);
    previousDialog_ = SetFileDialogHandler(nullptr);
    InstallQtSeams();
  }
  void TearDown() override {
    SetMessageBoxHandler(std::move(previousBox_));
    SetProcessMessagesHandler(std::move(previousDispatch_));
    SetFileDialogHandler(std::move(previousDialog_));
    WindowTest::TearDown();
  }

  // Notes and closes the next modal window once it is up: the command may let the message
  // loop run before it opens one.
  void CloseNext(Opened& opened) {
    auto* timer = new QTimer(form.get());
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &opened] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      timer->stop();
      opened.parent = modal->parentWidget();
      opened.transientParent = modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
      opened.title = modal->windowTitle().toStdString();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        opened.box = true;
        opened.text = box->text().toStdString();
        opened.icon = box->icon();
        box->button(QMessageBox::Ok)->click();
      } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        opened.fileDialog = true;
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
          QPushButton* accept = buttons->button(QDialogButtonBox::Open);
          if (!accept) accept = buttons->button(QDialogButtonBox::Save);
          if (accept) opened.text = accept->text().toStdString();
        }
        dialog->reject();
      } else {
        ADD_FAILURE() << "an unexpected window: " << modal->metaObject()->className();
      }
    });
    timer->start();
  }

private:
  MessageBoxHandler previousBox_;
  ProcessMessagesHandler previousDispatch_;
  FileDialogHandler previousDialog_;
};

TEST_F(DialogPlacement, BoxesAndDialogsOpenOverTheWindow) {
  const auto notes = dir / "notes.bmp";
  testsupport::WriteBytes(notes, {'n', 'o', 't', 'e', 's'});
  const auto pal4 = testsupport::Fixture("bmpsuite/g/pal4.bmp");
  struct Case {
    const char* what;
    std::function<void(TForm1&)> run;
    bool box;
    const char* title;
    const char* text;
  };
  const Case cases[] = {
      {"To FSH without a picture", [](TForm1& f) { f.BitBtn3->click(); }, true, "Error", NoPictureText},
      {"a refused picture through the load dialog's name",
       [&](TForm1& f) { f.OpenPicture(pal4.string()); }, true, "Error", EightBitOnlyText},
      {"the exception display, for a name on the command line",
       [&](TForm1& f) { OpenFromCommandLine(f, ParseCommandLine({notes.string()})); }, true, "Velmora",
       InvalidBitmapText},
      {"a refused picture dropped from a file manager",
       [&](TForm1& f) {
         testsupport::DragAndDrop(f, *testsupport::UrlData({QUrl::fromLocalFile(QString::fromStdString(pal4.string()))}));
       },
       true, "Error", EightBitOnlyText},
      {"the load dialog", [](TForm1& f) { f.BitBtn1->click(); }, false, "", "&Open"},
      {"the kit dialog",
       [](TForm1& f) {
         f.OpenPicture(testsupport::Fixture(Pal8).string());
         f.BitBtn3->click();
       },
       false, "Choose the kit to write into", "Write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form = std::make_unique<TForm1>(Application);
    form->AfterConstruction();
    form->Show();
    // As while a window manager maps the window, or a file manager keeps the focus.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    Opened opened;
    CloseNext(opened);
    c.run(*form);
    EXPECT_EQ(opened.box, c.box);
    EXPECT_EQ(opened.fileDialog, !c.box);
    EXPECT_EQ(opened.parent, form.get());
    EXPECT_EQ(opened.transientParent, form->windowHandle());
    if (c.box) {
      EXPECT_EQ(opened.title, c.title);
      EXPECT_EQ(opened.text, c.text);
      EXPECT_EQ(opened.icon, QMessageBox::Critical);
    } else if (*c.title) {
      EXPECT_EQ(opened.title, c.title);
      EXPECT_EQ(opened.text, c.text);
    }
  }
}

}  // namespace
}  // namespace apptest
