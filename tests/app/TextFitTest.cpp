// Every caption and item text of the window shows whole at the stored geometry: each is
// measured with its control's font against the room that the style gives it there.

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/app/WindowTestSupport.h"

namespace apptest {
namespace {

// Qt puts a push button's icon this far left of its text, with no style metric for it.
constexpr int ButtonIconSpacing = 4;
// A closed list's text is drawn one pixel inside its edit field on each side.
constexpr int ComboLabelInset = 1;
// The texts the window shows: two buttons, two labels, the status line, three list items,
// the group's caption and its two items.
constexpr std::size_t WindowTexts = 11;

// The options a control paints itself with; Qt keeps the call that fills them protected.
template <class Control, class Option>
Option PaintOptions(const Control& control) {
  struct Access : Control {
    static void Fill(const Control& c, Option* option) { (c.*&Access::initStyleOption)(option); }
  };
  Option option;
  Access::Fill(control, &option);
  return option;
}

// Beside its icon, between the frame's edges.
QRect ButtonRoom(const QPushButton& button) {
  const auto option = PaintOptions<QPushButton, QStyleOptionButton>(button);
  QRect room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
  if (!button.icon().isNull()) room.setLeft(room.left() + button.iconSize().width() + ButtonIconSpacing);
  return room;
}

// The edit field: the width less the frame and the arrow.
QRect ComboRoom(const QComboBox& combo) {
  const auto option = PaintOptions<QComboBox, QStyleOptionComboBox>(combo);
  return combo.style()
      ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo)
      .adjusted(ComboLabelInset, 0, -ComboLabelInset, 0);
}

QRect RadioRoom(const QRadioButton& radio) {
  const auto option = PaintOptions<QRadioButton, QStyleOptionButton>(radio);
  return radio.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &radio);
}

// The style sizes the caption's rectangle to its text; what cuts the text is the box's edge.
QRect GroupCaptionRoom(const QGroupBox& group) {
  const auto option = PaintOptions<QGroupBox, QStyleOptionGroupBox>(group);
  const QRect label =
      group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
  return QRect(label.left(), label.top(), group.width() - label.left(), label.height()) & group.rect();
}

// The contents less the margin and, for a left-aligned text, the indent: a negative indent
// means none without a frame and half an "x" with one.
QRect LabelRoom(const QLabel& label) {
  const int margin = label.margin();
  QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
  int indent = label.indent();
  if (indent < 0) indent = label.frameWidth() > 0 ? label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
  room.setLeft(room.left() + indent);
  return room;
}

struct TextInRoom {
  std::string control;
  QString text;  // '&' marks a mnemonic, drawn as an underline
  QFont font;
  QRect room;
};

std::vector<TextInRoom> WindowTextsAndRooms(const TForm1& form) {
  std::vector<TextInRoom> texts;
  for (QWidget* widget : form.findChildren<QWidget*>()) {
    const std::string name = widget->objectName().toStdString();
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
      texts.push_back({radio->parentWidget()->objectName().toStdString() + " item", radio->text(), radio->font(), RadioRoom(*radio)});
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      texts.push_back({name, button->text(), button->font(), ButtonRoom(*button)});
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      // Any item may be the chosen one that the closed list shows.
      for (int i = 0; i < combo->count(); ++i)
        texts.push_back({name + " item " + std::to_string(i), combo->itemText(i), combo->font(), ComboRoom(*combo)});
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      texts.push_back({name, group->title(), group->font(), GroupCaptionRoom(*group)});
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      texts.push_back({name, label->text(), label->font(), LabelRoom(*label)});
    }
  }
  return texts;
}

using TextFit = WindowTest;

TEST_F(TextFit, EveryTextShowsWholeInItsControl) {
  form->Show();
  QApplication::processEvents();
  const std::vector<TextInRoom> texts = WindowTextsAndRooms(*form);
  EXPECT_EQ(texts.size(), WindowTexts);
  for (const TextInRoom& t : texts) {
    const QFontMetrics metrics(t.font);
    const int width = metrics.size(Qt::TextShowMnemonic, t.text).width();
    std::ostringstream trace;
    trace << t.control << " \"" << t.text.toStdString() << "\" in " << QFontInfo(t.font).family().toStdString()
          << ' ' << QFontInfo(t.font).pixelSize() << " px: " << width << " x " << metrics.height() << " in a room of "
          << t.room.width() << " x " << t.room.height();
    SCOPED_TRACE(trace.str());
    EXPECT_FALSE(t.text.isEmpty());
    EXPECT_LE(width, t.room.width());
    EXPECT_LE(metrics.height(), t.room.height());
  }
}

// The status bar's longest lines, with names of common length, show whole: a longer name is
// shortened at the end (and shown whole in the tool tip).
TEST_F(TextFit, StatusLinesShowWholeInTheBar) {
  form->Show();
  QApplication::processEvents();
  std::vector<std::string> lines;
  const auto note = [&] { lines.push_back(form->StatusBar1->SimpleText()); };
  for (const char* name : {"pal8nonsquare.bmp", "rgb16-565pal.bmp", "pal8rle.bmp", "pal8os2.bmp"}) {
    Load(testsupport::Fixture(std::string("bmpsuite/g/") + name));
    note();
  }
  const auto home = KitCopy("home.fsh");
  Load(testsupport::Fixture(Pal8));
  for (int run = 0; run < 2; ++run) {  // written, then already held
    Export(home, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Sleeve));
    note();
  }
  std::filesystem::create_directory(dir / "notes");
  testsupport::WriteBytes(dir / "notes" / "home.fsh", {'n', 'o', 't', 'e', 's'});
  Export(dir / "notes" / "home.fsh", PaletteSource::BmpPalette, static_cast<int>(KitImageType::Sleeve));
  note();

  const QRect room = LabelRoom(*form->StatusBar1);
  const QFontMetrics metrics(form->StatusBar1->font());
  for (const std::string& line : lines) {
    const int width = metrics.horizontalAdvance(QString::fromStdString(line));
    EXPECT_LE(width, room.width()) << line << ": " << width << " of " << room.width() << " pixels";
  }
  EXPECT_EQ(lines.size(), 7u);
}

}  // namespace
}  // namespace apptest
