// The open and save dialogs: what they ask the seam, what they keep, and Qt's dialog
// behind the seam.

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/widgets/Dialogs.h"
#include "platform/widgets/QtSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Answers file dialogs from a list while it lives and keeps the requests.
class DialogAnswers {
public:
  // Each request uses up the next answer from the front, and nullopt stands for a cancelled
  // dialog. The installed handler captures this, so the object must stay at its address and
  // outlive every Execute it answers.
  explicit DialogAnswers(std::vector<std::optional<FileDialogAnswer>> answers)
      : answers_(std::move(answers)) {
    previous_ = SetFileDialogHandler([this](const FileDialogRequest& request) {
      requests.push_back(request);
      // With the list used up, a further request counts as cancelled; it is still recorded in
      // requests.
      if (answers_.empty()) return std::optional<FileDialogAnswer>{};
      // Copied, because erase destroys the element that front refers to.
      auto answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    });
  }
  // Puts back the handler found at construction, so overlapping instances must end in reverse
  // order, as locals do.
  ~DialogAnswers() { SetFileDialogHandler(std::move(previous_)); }
  std::vector<FileDialogRequest> requests;

private:
  std::vector<std::optional<FileDialogAnswer>> answers_;
  FileDialogHandler previous_;
};

TEST(FileDialog, ConfirmKeepsTheNameAndCancelKeepsItToo) {
  TOpenDialog dialog;
  dialog.SetFilter("Bitmaps|*.bmp|All files|*.*");
  dialog.SetInitialDir("/pictures");
  DialogAnswers answers({FileDialogAnswer{"/pictures/a.bmp", 2}, std::nullopt});

  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "/pictures/a.bmp");
  EXPECT_EQ(dialog.FilterIndex(), 2);
  // The second answer is nullopt. That the filter index survives the cancel as well shows in the
  // second request, which already carries 2.
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "/pictures/a.bmp");

  ASSERT_EQ(answers.requests.size(), 2u);
  EXPECT_EQ(answers.requests[0].kind, FileDialogKind::Open);
  EXPECT_EQ(answers.requests[0].filter, "Bitmaps|*.bmp|All files|*.*");
  EXPECT_EQ(answers.requests[0].initialDir, "/pictures");
  // A dialog whose filter index was never set asks with 1.
  EXPECT_EQ(answers.requests[0].filterIndex, 1);
  EXPECT_EQ(answers.requests[0].fileName, "");
  EXPECT_EQ(answers.requests[1].fileName, "/pictures/a.bmp");  // shown again next time
  EXPECT_EQ(answers.requests[1].filterIndex, 2);

  EXPECT_EQ(answers.requests[0].title, "");
  EXPECT_EQ(answers.requests[0].acceptCaption, "");

  TSaveDialog save;
  save.SetTitle("Choose the kit");
  save.SetAcceptCaption("Write");
  // Installed over the first instance, which is still alive: the save request lands here and not
  // in answers.requests.
  DialogAnswers saveAnswers({FileDialogAnswer{"/kits/k.fsh", 1}});
  EXPECT_TRUE(save.Execute());
  EXPECT_EQ(saveAnswers.requests.at(0).kind, FileDialogKind::Save);
  EXPECT_EQ(saveAnswers.requests.at(0).title, "Choose the kit");
  EXPECT_EQ(saveAnswers.requests.at(0).acceptCaption, "Write");
}

TEST(FileDialog, FiltersInQtForm) {
  struct Case {
    const char* filter;
    QStringList want;
  };
  // Labels and patterns alternate between bars. Semicolons become spaces, *.* becomes *, which
  // also matches names without a dot, and a label with no pattern yields no filter.
  const Case cases[] = {
      {"Bitmaps|*.bmp|All files|*.*", {"Bitmaps (*.bmp)", "All files (*)"}},
      {"Pictures|*.bmp;*.dib", {"Pictures (*.bmp *.dib)"}},
      {"", {}},
      {"Dangling", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(QtNameFilters(c.filter), c.want) << c.filter;
}

// Qt's dialog behind the seam, driven by a timer: the open dialog takes a typed name of a
// file that does not exist; the save dialog asks nothing about overwriting.
TEST(FileDialog, QtDialogAcceptsATypedNameAndNeverAsksToOverwrite) {
  // The handlers are shared by the whole process, so the current ones are kept before
  // InstallQtSeams and put back at the end.
  auto previousBox = SetMessageBoxHandler(nullptr);
  auto previousDispatch = SetProcessMessagesHandler(nullptr);
  auto previousDialog = SetFileDialogHandler(nullptr);
  InstallQtSeams();
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "kit.fsh", {1, 2, 3});

  // The dialog's title and the text of its confirming button, as shown.
  struct Looks {
    QString title;
    QString accept;
  };
  // Call this before Execute, which blocks in the dialog's own event loop; the zero timer fires
  // there, once the dialog is the active modal widget. The pointers are copied into the timer's
  // lambda, so what they point to must outlive Execute; a null one skips that reading.
  const auto answerWith = [](const QString& name, bool* confirmOff, QStringList* filters, Looks* looks = nullptr) {
    QTimer::singleShot(0, [=] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      if (confirmOff) *confirmOff = dialog->testOption(QFileDialog::DontConfirmOverwrite);
      if (filters) *filters = dialog->nameFilters();
      if (looks) {
        looks->title = dialog->windowTitle();
        // Without a button box, or with neither button in it, accept stays empty and the caption
        // check fails.
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
          if (QPushButton* accept = buttons->button(QDialogButtonBox::Open) ? buttons->button(QDialogButtonBox::Open)
                                                                             : buttons->button(QDialogButtonBox::Save))
            looks->accept = accept->text();
      }
      dialog->selectFile(name);
      // QFileDialog declares accept protected; through QDialog it is public, and the virtual call
      // still runs QFileDialog's version.
      static_cast<QDialog*>(dialog)->accept();  // as the Open/Save button does
    });
  };

  TOpenDialog open;
  open.SetFilter("Bitmaps|*.bmp|All files|*.*");
  open.SetInitialDir(dir.Path().string());
  QStringList filters;
  const QString missing = QString::fromStdString((dir / "typed.bmp").string());
  answerWith(missing, nullptr, &filters);
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName(), missing.toStdString());
  EXPECT_EQ(filters, (QStringList{"Bitmaps (*.bmp)", "All files (*)"}));

  TSaveDialog save;
  save.SetFilter("Fsh files|*.fsh|All Files|*.*");
  save.SetTitle("Choose the kit to write into");
  save.SetAcceptCaption("Write");
  // Starts false, so it can only turn true if the timer ran and found the option set.
  bool confirmOff = false;
  Looks looks;
  // This file was written above, so a dialog that confirms overwriting would have reason to ask.
  const QString existing = QString::fromStdString((dir / "kit.fsh").string());
  answerWith(existing, &confirmOff, nullptr, &looks);
  EXPECT_TRUE(save.Execute());
  EXPECT_TRUE(confirmOff);
  EXPECT_EQ(save.FileName(), existing.toStdString());
  EXPECT_EQ(looks.title, "Choose the kit to write into");
  EXPECT_EQ(looks.accept, "Write");

  SetMessageBoxHandler(std::move(previousBox));
  SetProcessMessagesHandler(std::move(previousDispatch));
  SetFileDialogHandler(std::move(previousDialog));
}

}  // namespace
