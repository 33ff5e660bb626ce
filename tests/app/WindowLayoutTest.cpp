// The main window as it opens: its layout, texts, fonts, border, keyboard order and start
// state.

#include <QApplication>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/WindowTestSupport.h"

namespace apptest {
namespace {

using MainWindow = WindowTest;

// Qt gives geometry relative to the parent, so a rectangle means nothing until the parent is
// checked too. Label4 at (24, 64) inside Panel1 at (8, 8) lies at (32, 72) in the window.
TEST_F(MainWindow, ControlsLieWhereTheDescriptionPutsThem) {
  struct Expected {
    QWidget* control;
    QWidget* parent;
    QRect geometry;
  };
  const Expected expected[] = {
      {form->Bevel1, form.get(), {0, 0, 281, 185}},
      {form->Label1, form.get(), {144, 48, 122, 13}},
      {form->Panel1, form.get(), {8, 8, 129, 129}},
      {form->Image1, form->Panel1, {1, 1, 127, 127}},
      {form->Label4, form->Panel1, {24, 64, 79, 13}},
      {form->BitBtn1, form.get(), {144, 8, 129, 25}},
      {form->ComboBox1, form.get(), {144, 72, 129, 21}},
      {form->BitBtn3, form.get(), {144, 104, 129, 25}},
      {form->StatusBar1, form.get(), {0, 190, 285, 19}},
      {form->RadioGroup1, form.get(), {0, 144, 281, 41}},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.control->objectName().toStdString());
    EXPECT_EQ(e.control->parentWidget(), e.parent);
    EXPECT_EQ(e.control->geometry(), e.geometry);
  }
  // "Processing ..." lies above the preview.
  const QObjectList onPanel = form->Panel1->children();
  // Qt paints siblings in the order of the parent's child list, later ones on top. Image1 covers
  // the label's whole rectangle, so the label would be hidden if it came first.
  EXPECT_GT(onPanel.indexOf(form->Label4), onPanel.indexOf(form->Image1));
  EXPECT_TRUE(form->Image1->Stretch());

  EXPECT_EQ(form->Caption(), "Velmora");
  EXPECT_EQ(form->Left(), 214);
  EXPECT_EQ(form->Top(), 127);
  // The height follows from the status bar, which starts at 190 and is 19 high: 190 + 19 = 209.
  EXPECT_EQ(form->size(), QSize(285, 209));
  EXPECT_FALSE(form->windowIcon().isNull());
}

TEST_F(MainWindow, TextsFontsAndColours) {
  EXPECT_EQ(form->BitBtn1->Caption(), "&Load Picture");
  EXPECT_EQ(form->BitBtn3->Caption(), "To &FSH");
  EXPECT_EQ(form->Label1->Caption(), "Select type of Output");
  EXPECT_EQ(form->Label4->Caption(), "Processing ...");
  EXPECT_FALSE(form->StatusBar1->SimpleText().empty());
  EXPECT_EQ(form->ComboBox1->Items(), (std::vector<std::string>{"Front Image for Jersey", "Back Image for Jersey",
                                                                "Sleeve Image for Jersey"}));
  // With no free typing, the selection can only be one of the listed items, and so ItemIndex can
  // stand for the image type.
  EXPECT_FALSE(form->ComboBox1->isEditable());
  EXPECT_EQ(form->RadioGroup1->Caption(), "Export with");
  EXPECT_EQ(form->RadioGroup1->Columns(), 2);
  EXPECT_EQ(form->RadioGroup1->Items(), (std::vector<std::string>{"Existing FSH Palette", "BMP Palette"}));
  EXPECT_EQ(form->OpenDialog1->Filter(), "Bitmaps|*.bmp|All files|*.*");
  EXPECT_EQ(form->OpenDialog1->InitialDir(), "e:\\devavod");
  EXPECT_EQ(form->SaveDialog1->Filter(), "Fsh files|*.fsh|All Files|*.*");

  EXPECT_EQ(form->font().family(), "MS Sans Serif");
  EXPECT_EQ(form->font().pixelSize(), 11);  // height -11: 8 points at 96 dots per inch
  EXPECT_FALSE(form->BitBtn1->font().bold());
  EXPECT_FALSE(form->StatusBar1->font().bold());
  EXPECT_TRUE(form->BitBtn3->font().bold());
  EXPECT_TRUE(form->Label1->font().bold());
  EXPECT_TRUE(form->Label4->font().bold());

  EXPECT_FALSE(form->Label4->Transparent());
  // TColor keeps blue in its high byte, then green, then red: 9764864 is 149 * 65536, so blue 149
  // with no green or red. The palette check below expects the same colour in Qt's order.
  EXPECT_EQ(form->Label4->Color(), TColor(9764864));
  EXPECT_EQ(form->Label4->palette().color(QPalette::Window), QColor(0, 0, 149));
  EXPECT_EQ(form->Label4->palette().color(QPalette::WindowText), QColor(255, 255, 255));

  for (TBitBtn* button : {form->BitBtn1, form->BitBtn3}) {
    SCOPED_TRACE(button->objectName().toStdString());
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->iconSize(), QSize(16, 16));
    // In a dialog, Qt lets Enter click a default or autoDefault button. Both flags must be off, or
    // Enter could start a load or an export from another control.
    EXPECT_FALSE(button->isDefault());
    EXPECT_FALSE(button->autoDefault());
  }
}

TEST_F(MainWindow, CannotBeResizedOrMaximised) {
  // Equal minimum and maximum sizes are what fix the border. The maximise button is a window flag
  // of its own, so it needs the separate check below.
  EXPECT_EQ(form->minimumSize(), QSize(285, 209));
  EXPECT_EQ(form->maximumSize(), QSize(285, 209));
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

TEST_F(MainWindow, StartState) {
  // The enum values double as item positions. Reordering either the enum or the list would select
  // the wrong type, which the text check on the next line catches.
  EXPECT_EQ(form->ComboBox1->ItemIndex(), static_cast<int>(KitImageType::Front));
  EXPECT_EQ(form->ComboBox1->currentText().toStdString(), "Front Image for Jersey");
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), static_cast<int>(PaletteSource::ExistingFshPalette));
  EXPECT_TRUE(Preview().Empty());
  EXPECT_FALSE(form->Label4->Visible());
  EXPECT_TRUE(form->BitBtn1->Enabled());
  EXPECT_TRUE(form->BitBtn3->Enabled());
  EXPECT_FALSE(form->Busy);

  // Empty: every header field and colour byte zero, no pixels.
  const WorkImageState empty = Snapshot(form->WorkImage);
  // Checked apart from the bytes, because an allocated buffer of length 0 would also leave the
  // pixel vector empty.
  EXPECT_FALSE(empty.hasPixels);
  EXPECT_TRUE(std::all_of(empty.headers.begin(), empty.headers.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(empty.palette.begin(), empty.palette.end(), [](std::uint8_t b) { return b == 0; }));
}

// Keys need the window shown and active.
class MainWindowKeys : public WindowTest {
protected:
  // The base SetUp must run first, since it builds the form. Focus and shortcuts depend on the
  // active window, so the wait ends in an ASSERT: if activation fails, googletest skips the test
  // body instead of reporting misleading key failures.
  void SetUp() override {
    WindowTest::SetUp();
    form->Show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
};

TEST_F(MainWindowKeys, TabGoesFromLoadToTypeToExportToTheGroup) {
  form->BitBtn1->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), form->BitBtn1);
  // value(0) gives a null pointer when the group has no buttons, which the ASSERT below turns into
  // a plain failure.
  const QWidget* firstItem = form->RadioGroup1->findChildren<QRadioButton*>().value(0);
  ASSERT_NE(firstItem, nullptr);
  const QWidget* expected[] = {form->ComboBox1, form->BitBtn3, firstItem, form->BitBtn1};
  // Each Tab starts from wherever the last one landed. The fourth must return to BitBtn1, which
  // shows that the group is a single stop: its second radio button is not visited.
  for (const QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
  }
}

TEST_F(MainWindowKeys, AltLLoadsAndAltFExports) {
  // One answer only, for the Open dialog. Should the export also ask for a file, the queue would
  // be empty and the test would fail.
  dialogs.Cancel();
  // The key goes to the window rather than to a button, so Qt's shortcut handling has to find the
  // button by its mnemonic.
  QTest::keyClick(form->windowHandle(), Qt::Key_L, Qt::AltModifier);
  // A mnemonic shows the button pressed for a moment before it clicks.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.requests.empty(); }));
  EXPECT_EQ(dialogs.requests[0].kind, FileDialogKind::Open);
  EXPECT_EQ(dialogs.requests[0].filter, "Bitmaps|*.bmp|All files|*.*");

  // Without a picture the export says so and opens no dialog.
  QTest::keyClick(form->windowHandle(), Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }));
  EXPECT_EQ(boxes.shown[0].text, NoPictureText);
  // Still the one request from Alt+L, so the export stopped at the message.
  EXPECT_EQ(dialogs.requests.size(), 1u);
}

// Beside the mnemonics, the keys desktop programs share: Ctrl+O opens, Ctrl+Q quits.
TEST_F(MainWindowKeys, CtrlOLoadsAndCtrlQQuits) {
  dialogs.Cancel();
  QTest::keyClick(form->windowHandle(), Qt::Key_O, Qt::ControlModifier);
  // No waiting here: unlike a mnemonic, the shortcut has to act before keyClick returns. The
  // ASSERT also guards the access to requests[0].
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].kind, FileDialogKind::Open);
  // Checked between the two keys, so that the later disappearance can only come from Ctrl+Q.
  EXPECT_TRUE(form->isVisible());
  QTest::keyClick(form->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindowKeys, ClosesWhenNothingRuns) {
  // The question is asked on its own first, so a refusal to close can be told from a close that
  // leaves the window visible.
  EXPECT_TRUE(form->CloseQuery());
  form->Close();
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace apptest
