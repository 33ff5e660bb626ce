// A form built from its stored description: controls, settings, tab order, handlers bound
// by name, and the exception display for a handler that throws.

#include <QApplication>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "TestForm.h"
#include "tests/support/TestSupport.h"
#include "ui_BadForm.h"

namespace {

// Application is passed as the owner, while the returned pointer destroys the form at the end of
// the test. The form comes back with its creation handler already run: calls holds one entry,
// FormCreate:TestForm.
std::unique_ptr<TTestForm> NewForm() {
  auto form = std::make_unique<TTestForm>(Application);
  form->AfterConstruction();
  return form;
}

TEST(Form, ControlsHaveTheirDescribedGeometryAndTexts) {
  auto form = NewForm();
  // The geometry is relative to the parent. Image1 at 1, 1 with 64 x 64 therefore lies inside
  // Panel1, whose 66 x 66 leave one pixel on each side.
  struct Expected {
    QWidget* control;
    QWidget* parent;
    QRect geometry;
  };
  const Expected expected[] = {
      {form->Bevel1, form.get(), {0, 0, 296, 170}},
      {form->Panel1, form.get(), {8, 8, 66, 66}},
      {form->Image1, form->Panel1, {1, 1, 64, 64}},
      {form->Label1, form->Panel1, {4, 24, 58, 13}},
      {form->BitBtn1, form.get(), {100, 8, 120, 25}},
      {form->BitBtn2, form.get(), {100, 40, 120, 25}},
      {form->ComboBox1, form.get(), {100, 72, 120, 21}},
      {form->RadioGroup1, form.get(), {0, 120, 296, 45}},
      {form->StatusBar1, form.get(), {0, 181, 300, 19}},
  };
  // The parent is checked beside the geometry, because the same numbers under another parent would
  // be another place in the window.
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.control->objectName().toStdString());
    EXPECT_EQ(e.control->parentWidget(), e.parent);
    EXPECT_EQ(e.control->geometry(), e.geometry);
  }

  EXPECT_EQ(form->Caption(), "Test Window");
  EXPECT_EQ(form->Left(), 40);
  EXPECT_EQ(form->Top(), 30);
  EXPECT_EQ(form->BitBtn1->Caption(), "&Load");
  EXPECT_EQ(form->Label1->Caption(), "Busy ...");
  EXPECT_EQ(form->StatusBar1->SimpleText(), "Ready");
  EXPECT_EQ(form->RadioGroup1->Caption(), "Choose");
  EXPECT_EQ(form->RadioGroup1->Columns(), 2);
  EXPECT_EQ(form->RadioGroup1->Items(), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 0);
  EXPECT_EQ(form->ComboBox1->Items(), (std::vector<std::string>{"First", "Second", "Third"}));
  // -1 means that nothing is selected; the radio group above starts with its first item, 0.
  EXPECT_EQ(form->ComboBox1->ItemIndex(), -1);
  EXPECT_FALSE(form->ComboBox1->isEditable());
  EXPECT_TRUE(form->Image1->Stretch());
  EXPECT_EQ(form->OpenDialog1->Filter(), "Bitmaps|*.bmp|All files|*.*");
  EXPECT_EQ(form->OpenDialog1->InitialDir(), "/nowhere/pictures");
  EXPECT_EQ(form->SaveDialog1->Filter(), "Fsh files|*.fsh|All Files|*.*");
  EXPECT_EQ(form->SaveDialog1->Title(), "Pick the kit");
  EXPECT_EQ(form->SaveDialog1->AcceptCaption(), "Take");
  EXPECT_EQ(form->OpenDialog1->AcceptCaption(), "");
}

TEST(Form, FontsColoursAndBorder) {
  auto form = NewForm();
  EXPECT_EQ(form->font().family(), "DejaVu Sans");
  // Described in points at 96 dots per inch, held in pixels: 8 points are 11, the 10 points
  // of BitBtn2's own font 13; Label1 takes the window's size with its own weight.
  EXPECT_EQ(form->font().pixelSize(), 11);
  EXPECT_FALSE(form->BitBtn1->font().bold());
  EXPECT_EQ(form->BitBtn1->font().family(), "DejaVu Sans");
  EXPECT_EQ(form->BitBtn1->font().pixelSize(), 11);
  EXPECT_TRUE(form->BitBtn2->font().bold());
  // A point is 1/72 inch, so 10 points are 10 x 96 / 72 = 13.3 pixels, held as 13; the window's 8
  // points come to 10.7, held as 11.
  EXPECT_EQ(form->BitBtn2->font().pixelSize(), 13);
  EXPECT_TRUE(form->Label1->font().bold());
  EXPECT_EQ(form->Label1->font().pixelSize(), 11);

  EXPECT_FALSE(form->Label1->Visible());
  EXPECT_FALSE(form->Label1->Transparent());
  // Qt paints a child's background from its palette only with this set, so the dark blue checked
  // next depends on it.
  EXPECT_TRUE(form->Label1->autoFillBackground());
  EXPECT_EQ(form->Label1->palette().color(QPalette::Window), QColor(0, 0, 149));
  EXPECT_EQ(form->Label1->palette().color(QPalette::WindowText), QColor(255, 255, 255));
  // The form itself is never shown in this test, so Visible answers with the label's own setting
  // and not with whether it is on the screen.
  form->Label1->SetVisible(true);
  EXPECT_TRUE(form->Label1->Visible());

  // Single border: the window keeps its size; no maximise box.
  EXPECT_EQ(form->minimumSize(), QSize(300, 200));
  EXPECT_EQ(form->maximumSize(), QSize(300, 200));
  EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(Form, GlyphHasTwoFramesAndATransparentColour) {
  auto form = NewForm();
  const QIcon icon = form->BitBtn1->icon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(form->BitBtn1->iconSize(), QSize(16, 16));
  // Asking for each mode at the glyph's own size keeps the pixels unscaled, so the coordinates
  // below are those of the stored picture.
  const QImage normal = icon.pixmap(QSize(16, 16), QIcon::Normal).toImage();
  const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
  ASSERT_EQ(normal.size(), QSize(16, 16));
  EXPECT_EQ(qAlpha(normal.pixel(0, 15)), 0);  // olive, the bottom-left colour
  EXPECT_EQ(qAlpha(normal.pixel(0, 0)), 0);
  EXPECT_EQ(normal.pixel(8, 8), qRgb(255, 0, 0));
  // Grey where the normal frame is red: the disabled look comes from the second frame. Its corner
  // must be transparent too, so the colour is cut out of both frames.
  EXPECT_EQ(disabled.pixel(8, 8), qRgb(128, 128, 128));
  EXPECT_EQ(qAlpha(disabled.pixel(15, 0)), 0);
}

TEST(Form, HandlersAreBoundByName) {
  auto form = NewForm();
  EXPECT_EQ(form->calls, (std::vector<std::string>{"FormCreate:TestForm"}));
  // NewForm has made this call already. That the second one adds nothing shows in the count of 2
  // below: one creation and one click.
  form->AfterConstruction();  // OnCreate runs once
  form->BitBtn1->click();
  EXPECT_EQ(form->calls.back(), "BitBtn1Click:BitBtn1");
  EXPECT_EQ(form->calls.size(), 2u);
  form->BitBtn1->SetEnabled(false);
  EXPECT_FALSE(form->BitBtn1->Enabled());
  form->BitBtn1->click();  // a disabled button does nothing
  EXPECT_EQ(form->calls.size(), 2u);
}

TEST(Form, AThrowingHandlerShowsTheExceptionOnceAndTheFormGoesOn) {
  auto form = NewForm();
  // The title becomes the caption of the box that shows the exception.
  Application->SetTitle("Tester");
  // Has to exist before the click, so that the box raised by the handler's exception is recorded.
  testsupport::MessageBoxRecorder boxes;
  form->BitBtn2->click();
  // Stops the test if there is no box, since the lines below read the first one.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Something went wrong");
  EXPECT_EQ(boxes.shown[0].caption, "Tester");
  EXPECT_EQ(boxes.shown[0].flags, MB_OK | MB_ICONSTOP);
  EXPECT_EQ(form->calls.back(), "BitBtn2Click");  // the rest of the handler was skipped

  form->BitBtn1->click();
  EXPECT_EQ(form->calls.back(), "BitBtn1Click:BitBtn1");
  // With this off the handler runs to its end and logs its finishing entry. The number of boxes
  // must then stay at the one from before.
  form->throwIn2 = false;
  form->BitBtn2->click();
  EXPECT_EQ(form->calls.back(), "BitBtn2Click finished");
  EXPECT_EQ(boxes.shown.size(), 1u);
}

// Its description names the handler BitBtn1Clik, while the table offers only BitBtn1Click, so the
// binding finds no match.
class TBadForm : public TForm, public Ui::TBadForm {
public:
  // The names are bound inside the constructor, so a name that is not found throws out of it and
  // no TBadForm comes into being.
  explicit TBadForm(TComponent* Owner) : TForm(Owner) { LoadDescription(this); }
  void BitBtn1Click(TObject*) {}
  BEGIN_HANDLERS(TBadForm)
    HANDLER(BitBtn1Click)
  END_HANDLERS
};

TEST(Form, AnUnknownHandlerNameIsRefused) {
  try {
    TBadForm form(Application);
    // Reached only if the constructor accepted the description.
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("BitBtn1Clik"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("BitBtn1"), std::string::npos);
  }
}

// Keyboard: the window must be active for focus and mnemonics.
class FormKeys : public testing::Test {
protected:
  // Each keyboard test gets a fresh form. Activation comes from the window system some time after
  // the request, so it is waited for; if it does not come, the assertion fails and the test body
  // does not run.
  void SetUp() override {
    form_ = NewForm();
    form_->Show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }
  std::unique_ptr<TTestForm> form_;
};

TEST_F(FormKeys, TabFollowsTheDescribedTabOrder) {
  form_->BitBtn1->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), form_->BitBtn1);
  // The keyboard focus goes to a button inside the group and not to the group itself. value(0)
  // gives null when there are no buttons, which the next line catches.
  const QWidget* radioOne = form_->RadioGroup1->findChildren<QRadioButton*>().value(0);
  ASSERT_NE(radioOne, nullptr);
  // Four tabs go once round and end where they began. The second radio button is no stop of its
  // own.
  const QWidget* expected[] = {form_->BitBtn2, form_->ComboBox1, radioOne, form_->BitBtn1};
  for (const QWidget* next : expected) {
    // Sent to whatever has the focus now, so after one wrong stop the later ones are likely to be
    // reported as well.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
  }
}

// The L comes from the caption "&Load" of BitBtn1. The wait handles events until the click is
// logged or its time is up; calls is never empty here, since creating the form has logged an
// entry.
TEST_F(FormKeys, AltAndTheMnemonicPressTheButton) {
  // Through the window, as the window system delivers keys, so shortcuts are looked up.
  QTest::keyClick(form_->windowHandle(), Qt::Key_L, Qt::AltModifier);
  // A mnemonic shows the button pressed for a moment before it clicks.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form_->calls.back() == "BitBtn1Click:BitBtn1"; }));
}

// OnClose runs once the window may close, and only then: a form destroyed without closing
// (as a program's forms are at its end) runs nothing.
TEST(Form, CloseQueryCanKeepTheWindowOpen) {
  auto form = NewForm();
  form->Show();
  // Makes the form's close query refuse, so Close must leave the window visible and log no
  // FormClose.
  form->allowClose = false;
  form->Close();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(std::count(form->calls.begin(), form->calls.end(), "FormClose:TestForm"), 0);
  form->allowClose = true;
  form->Close();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->calls.back(), "FormClose:TestForm");

  // Declared outside the block, because the handler refers to it and the form is destroyed at the
  // block's end, while the result is read after that.
  bool closed = false;
  {
    auto other = NewForm();
    other->Show();
    other->SetOnClose([&](TObject*) { closed = true; });
  }
  EXPECT_FALSE(closed);
}

// A shortcut's handler runs through the application's dispatch, as a click's does: what it
// raises is shown, and the window goes on taking keys.
TEST_F(FormKeys, AShortCutRunsItsHandler) {
  testsupport::MessageBoxRecorder boxes;
  int runs = 0;
  // The sender is the form and not a control. The handler counts before it throws, so each run is
  // seen even though none finishes.
  form_->AddShortCut("Ctrl+K", [&](TObject* sender) {
    ++runs;
    EXPECT_EQ(sender, form_.get());
    throw Exception("Stopped by the shortcut");
  });
  QTest::keyClick(form_->windowHandle(), Qt::Key_K, Qt::ControlModifier);
  // The second press proves that the exception of the first did not unbind the shortcut or stop
  // the window from taking keys.
  QTest::keyClick(form_->windowHandle(), Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(runs, 2);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, "Stopped by the shortcut");
  // Other keys do nothing.
  QTest::keyClick(form_->windowHandle(), Qt::Key_K);
  // The letter without Ctrl and Ctrl with another letter: both parts of the shortcut have to
  // match.
  QTest::keyClick(form_->windowHandle(), Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(runs, 2);
}

// A text longer than the bar ends in "..." there and shows whole as its tool tip; the text
// itself stays whole.
TEST(Controls, StatusBarShortensWhatItHasNoRoomFor) {
  auto form = NewForm();
  form->Show();
  TStatusBar& bar = *form->StatusBar1;
  const std::string longText = "Wrote the front (3 levels) and the palette into " + std::string(60, 'k') + ".fsh";
  struct Case {
    std::string text;
    bool whole;
  };
  // The order matters: a short text after the long one shows that the tool tip is cleared again
  // and does not stay from before.
  const Case cases[] = {{"Ready", true}, {longText, false}, {"Wrote the front", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bar.SetSimpleText(c.text);
    EXPECT_EQ(bar.SimpleText(), c.text);
    const QString shown = bar.text();
    if (c.whole) {
      EXPECT_EQ(shown.toStdString(), c.text);
      EXPECT_TRUE(bar.toolTip().isEmpty());
    } else {
      EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
      // The ellipsis is a single character, so chopping one leaves the part kept from the text,
      // which must be its unchanged beginning.
      EXPECT_TRUE(QString::fromStdString(c.text).startsWith(shown.chopped(1)));
      // Measured in the bar's own font, with the ellipsis included.
      EXPECT_LE(bar.fontMetrics().horizontalAdvance(shown), bar.contentsRect().width());
      EXPECT_EQ(bar.toolTip().toStdString(), c.text);
    }
  }
}

TEST(Image, RefreshPaintsThePictureStretched) {
  auto form = NewForm();
  TBitmap* bitmap = form->Image1->Picture()->Bitmap();
  // The format and the size come before the pixels are touched, as ScanLine needs rows to point
  // into; with pf8bit each byte of a row is an index into the palette.
  bitmap->SetPixelFormat(pf8bit);
  bitmap->SetWidth(2);
  bitmap->SetHeight(1);
  TPalette palette{};
  palette[1] = {255, 0, 0};
  palette[2] = {0, 0, 255};
  bitmap->SetPalette(palette);
  // Index 1 is red and index 2 blue, so the picture is one red pixel beside one blue one.
  bitmap->ScanLine(0)[0] = 1;
  bitmap->ScanLine(0)[1] = 2;
  form->Image1->Refresh();
  const QImage shown = form->Image1->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(64, 64));
  // Two columns over 64 pixels give 32 each: 0 to 31 red, 32 to 63 blue. The pixels at 31 and 32
  // show a hard edge with no blending, and the single row fills the full height.
  EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(31, 63), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(32, 0), qRgb(0, 0, 255));
  EXPECT_EQ(shown.pixel(63, 63), qRgb(0, 0, 255));
}

TEST(Controls, SelectionsInCode) {
  auto form = NewForm();
  form->ComboBox1->SetItemIndex(2);
  EXPECT_EQ(form->ComboBox1->ItemIndex(), 2);
  // The box has three items, so 7 is out of range; it clears the selection and does not keep the
  // earlier 2.
  form->ComboBox1->SetItemIndex(7);
  EXPECT_EQ(form->ComboBox1->ItemIndex(), -1);
  form->RadioGroup1->SetItemIndex(1);
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 1);
  form->RadioGroup1->SetItemIndex(-1);
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), -1);
  // A click on an item selects it.
  form->RadioGroup1->findChildren<QRadioButton*>().value(1)->click();
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 1);
}

}  // namespace
