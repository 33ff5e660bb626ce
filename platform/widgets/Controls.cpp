/*
 * Builds the form's controls on Qt widgets, translating strings, colours and images between the
 * platform's types and Qt's. Controls with stored settings read them in Loaded from Qt properties,
 * after the base class's Loaded, and apply them to the widget. Clicks and choices by the user
 * reach the stored handlers through Application->HandleEvent, while setting a value in code calls
 * none of them. TImage repaints when its bitmap changes, and TStatusBar refits its text when its
 * size or font does.
 */
#include "platform/widgets/Controls.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QResizeEvent>
#include <QVariant>

#include <algorithm>

#include "platform/widgets/QtSupport.h"

namespace {

// Names of the controls' stored settings.
constexpr const char* GlyphProperty = "Glyph";
constexpr const char* ItemsProperty = "Items";
constexpr const char* ItemIndexProperty = "ItemIndex";
constexpr const char* ColumnsProperty = "Columns";
constexpr const char* ColorProperty = "Color";
constexpr const char* FontColorProperty = "FontColor";
constexpr const char* TransparentProperty = "Transparent";
constexpr const char* StretchProperty = "Stretch";
constexpr const char* SimpleTextProperty = "SimpleText";

// A glyph holds at most this many frames: normal, then disabled.
constexpr int MaxGlyphFrames = 2;
constexpr int RadioGroupMargin = 6;
constexpr int RadioGroupSpacing = 2;
constexpr int StatusBarMargin = 2;

std::vector<std::string> ToStrings(const QStringList& list) {
  std::vector<std::string> items;
  for (const QString& s : list) items.push_back(FromQString(s));
  return items;
}

QImage ImageFrom(const QVariant& value) {
  if (value.canConvert<QImage>() && value.typeId() == QMetaType::QImage) return value.value<QImage>();
  if (value.typeId() == QMetaType::QPixmap) return value.value<QPixmap>().toImage();
  // Anything else is taken as a file name. A file that cannot be loaded gives a null image, which
  // the caller has to test for.
  return QImage(value.toString());
}

}  // namespace

// ---- TBitBtn ----

TBitBtn::TBitBtn(QWidget* parent) : TControl<QPushButton>(parent) {
  // In a dialog Qt makes push buttons auto-default, and one with the focus would then answer
  // Enter.
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this] {
    // Tested at each click, because the handler may be set or removed after construction.
    if (onClick_) Application->HandleEvent([this] { onClick_(this); });
  });
}

std::string TBitBtn::Caption() const { return FromQString(text()); }
void TBitBtn::SetCaption(const std::string& caption) { setText(ToQString(caption)); }

void TBitBtn::SetGlyph(const QImage& glyph) {
  if (glyph.isNull() || glyph.height() <= 0) {
    setIcon(QIcon());
    return;
  }
  const int side = glyph.height();
  // Counts the frames as squares side by side: 40 x 20 holds 2. A 60 x 20 glyph would hold 3 but
  // is limited to 2, each 30 wide, and one narrower than its height still counts as 1.
  const int frames = std::clamp(glyph.width() / side, 1, MaxGlyphFrames);
  const int frameWidth = glyph.width() / frames;
  // This format has an alpha channel and stores each pixel as one QRgb, which the row cast below
  // relies on.
  QImage argb = glyph.convertToFormat(QImage::Format_ARGB32);
  // The bottom left pixel gives the transparent colour for both frames. It is copied first because
  // the loop clears that pixel too.
  const QRgb transparent = argb.pixel(0, argb.height() - 1);
  for (int y = 0; y < argb.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (row[x] == transparent) row[x] = qRgba(0, 0, 0, 0);
  }
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(argb.copy(0, 0, frameWidth, side)), QIcon::Normal);
  // Without a second frame Qt makes the disabled look from the normal one.
  if (frames > 1)
    icon.addPixmap(QPixmap::fromImage(argb.copy(frameWidth, 0, frameWidth, side)), QIcon::Disabled);
  setIcon(icon);
  setIconSize(QSize(frameWidth, side));
}

void TBitBtn::Loaded() {
  TControl::Loaded();
  const QVariant glyph = property(GlyphProperty);
  // Having no glyph is allowed; having one that cannot be loaded raises an exception below.
  if (!glyph.isValid()) return;
  const QImage image = ImageFrom(glyph);
  if (image.isNull())
    throw Exception("The glyph of " + FromQString(objectName()) + " cannot be loaded.");
  SetGlyph(image);
}

// ---- TComboBox ----

TComboBox::TComboBox(QWidget* parent) : TControl<QComboBox>(parent) {
  setEditable(false);
  // Only the user's choice is a change; setting ItemIndex in code is not.
  connect(this, &QComboBox::activated, this, [this] {
    if (onChange_) Application->HandleEvent([this] { onChange_(this); });
  });
}

std::vector<std::string> TComboBox::Items() const {
  std::vector<std::string> items;
  for (int i = 0; i < count(); ++i) items.push_back(FromQString(itemText(i)));
  return items;
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
  clear();
  for (const std::string& item : items) addItem(ToQString(item));
  // Qt selects the first item added to an empty combo box, so the selection is taken back here.
  setCurrentIndex(-1);
}

// An index outside the items clears the selection.
void TComboBox::SetItemIndex(int index) { setCurrentIndex(index >= 0 && index < count() ? index : -1); }

void TComboBox::Loaded() {
  TControl::Loaded();
  const QVariant items = property(ItemsProperty);
  // The items go in before the index, which SetItemIndex would otherwise turn into -1 for lack of
  // items.
  if (items.isValid()) SetItems(ToStrings(items.toStringList()));
  // Nothing is selected unless the description says so.
  SetItemIndex(property(ItemIndexProperty).isValid() ? property(ItemIndexProperty).toInt() : -1);
}

// ---- TRadioGroup ----

TRadioGroup::TRadioGroup(QWidget* parent)
    : TControl<QGroupBox>(parent), buttons_(new QButtonGroup(this)) {
  // Given this parent, the grid becomes the group's layout. Rebuild casts layout() back to
  // QGridLayout, so it has to stay one.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(RadioGroupMargin, 0, RadioGroupMargin, 0);
  grid->setSpacing(RadioGroupSpacing);
  connect(buttons_, &QButtonGroup::idClicked, this, [this] {
    // Qt has already checked the button; this call moves the Tab stop to it before the handler
    // runs.
    SetItemIndex(buttons_->checkedId());
    if (onClick_) Application->HandleEvent([this] { onClick_(this); });
  });
}

TRadioGroup::~TRadioGroup() = default;

std::string TRadioGroup::Caption() const { return FromQString(title()); }
void TRadioGroup::SetCaption(const std::string& caption) { setTitle(ToQString(caption)); }

void TRadioGroup::SetColumns(int columns) {
  // At least 1, because Rebuild divides by it.
  columns_ = std::max(1, columns);
  Rebuild();
}

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
  items_ = items;
  Rebuild();
}

// Rebuild numbers the buttons by item, so the checked id is the item's index, or -1 when none is
// checked.
int TRadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  const auto buttons = buttons_->buttons();
  // An index without a button, such as -1, falls through to clearing the selection.
  if (QAbstractButton* chosen = buttons_->button(index)) {
    chosen->setChecked(true);
  } else if (QAbstractButton* checked = buttons_->checkedButton()) {
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted for a
    // moment.
    buttons_->setExclusive(false);
    checked->setChecked(false);
    buttons_->setExclusive(true);
  }
  // Tab enters the group once, at the selected item (or the first when none is).
  const int focusIndex = buttons_->checkedId() >= 0 ? buttons_->checkedId() : 0;
  for (QAbstractButton* button : buttons)
    button->setFocusPolicy(buttons_->id(button) == focusIndex ? Qt::StrongFocus : Qt::ClickFocus);
}

void TRadioGroup::Rebuild() {
  // Read before the buttons are deleted, since the selection lives in them. It is put back at the
  // end, and an index beyond the new items leaves nothing selected.
  const int selected = ItemIndex();
  // buttons() returns a list of its own, so removing from the group does not disturb the loop.
  for (QAbstractButton* button : buttons_->buttons()) {
    buttons_->removeButton(button);
    // Deleting the widget also takes it out of the grid.
    delete button;
  }
  auto* grid = static_cast<QGridLayout*>(layout());
  const int count = int(items_.size());
  // Rounds up, and items then fill each column downwards: 5 items in 2 columns give 3 rows, so
  // item 3 lands in row 0 of column 1.
  const int rows = (count + columns_ - 1) / columns_;
  for (int i = 0; i < count; ++i) {
    auto* button = new QRadioButton(ToQString(items_[std::size_t(i)]), this);
    buttons_->addButton(button, i);
    grid->addWidget(button, i % std::max(1, rows), i / std::max(1, rows));
  }
  SetItemIndex(selected);
}

void TRadioGroup::Loaded() {
  TControl::Loaded();
  const QVariant columns = property(ColumnsProperty);
  // The fields are set directly so that the buttons are built once, by the Rebuild below.
  if (columns.isValid()) columns_ = std::max(1, columns.toInt());
  const QVariant items = property(ItemsProperty);
  if (items.isValid()) items_ = ToStrings(items.toStringList());
  Rebuild();
  // Rebuild keeps an earlier selection, so a missing index has to clear it here.
  SetItemIndex(property(ItemIndexProperty).isValid() ? property(ItemIndexProperty).toInt() : -1);
}

// ---- TLabel ----

TLabel::TLabel(QWidget* parent) : TControl<QLabel>(parent) { setTextFormat(Qt::PlainText); }

std::string TLabel::Caption() const { return FromQString(text()); }
void TLabel::SetCaption(const std::string& caption) { setText(ToQString(caption)); }

void TLabel::SetColor(TColor color) {
  color_ = color;
  ApplyColours();
}

void TLabel::SetTransparent(bool transparent) {
  transparent_ = transparent;
  ApplyColours();
}

void TLabel::SetFontColor(TColor color) {
  fontColor_ = color;
  ApplyColours();
}

// Sets everything from the fields each time, so the setters may be called in any order. A
// transparent label keeps its background colour but does not fill with it.
void TLabel::ApplyColours() {
  QPalette colours = palette();
  colours.setColor(QPalette::Window, ToQColor(color_));
  colours.setColor(QPalette::WindowText, ToQColor(fontColor_));
  setPalette(colours);
  setAutoFillBackground(!transparent_);
}

void TLabel::Loaded() {
  TControl::Loaded();
  if (const QVariant v = property(ColorProperty); v.isValid()) color_ = TColor(v.toUInt());
  if (const QVariant v = property(FontColorProperty); v.isValid()) fontColor_ = TColor(v.toUInt());
  if (const QVariant v = property(TransparentProperty); v.isValid()) transparent_ = v.toBool();
  ApplyColours();
}

// ---- TPanel, TBevel ----

TPanel::TPanel(QWidget* parent) : TControl<QFrame>(parent) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setLineWidth(1);
}

TBevel::TBevel(QWidget* parent) : TControl<QFrame>(parent) {
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Sunken);
}

// ---- TImage ----

TImage::TImage(QWidget* parent) : TControl<QWidget>(parent), picture_(std::make_unique<TPicture>()) {
  // update() only asks for a repaint, so several changes in a row can share one paintEvent.
  picture_->Bitmap()->SetOnChange([this] { update(); });
}

// The callback holds this, so it is dropped before the widget is taken apart.
TImage::~TImage() { picture_->Bitmap()->SetOnChange({}); }

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  update();
}

void TImage::Loaded() {
  TControl::Loaded();
  if (const QVariant v = property(StretchProperty); v.isValid()) SetStretch(v.toBool());
}

void TImage::paintEvent(QPaintEvent*) {
  const TBitmap& bitmap = *picture_->Bitmap();
  if (bitmap.Empty()) return;
  QPainter painter(this);
  if (!stretch_) {
    painter.drawImage(QPoint(0, 0), ToQImage(bitmap));
    return;
  }
  // Sampled down to the control's size first: a large picture is never converted whole, and
  // the preview shows the picture's own pixels, unsmoothed, as the kit levels take them.
  TBitmap shown;
  // Format and table are set before the size, while there are no pixels to convert. Sharing the
  // source's table also lets StretchDraw copy 8-bit indices unchanged.
  shown.SetPixelFormat(bitmap.PixelFormat());
  shown.SetPalette(bitmap.Palette());
  shown.SetWidth(width());
  shown.SetHeight(height());
  shown.Canvas()->StretchDraw(Rect(0, 0, width(), height()), bitmap);
  painter.drawImage(QPoint(0, 0), ToQImage(shown));
}

// ---- TStatusBar ----

TStatusBar::TStatusBar(QWidget* parent) : TControl<QLabel>(parent) {
  setTextFormat(Qt::PlainText);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setMargin(StatusBarMargin);
}

std::string TStatusBar::SimpleText() const { return FromQString(text_); }

void TStatusBar::SetSimpleText(const std::string& text) {
  // The full text is kept apart from the label's, which may be shortened, so SimpleText returns it
  // whole.
  text_ = ToQString(text);
  ShowText();
}

void TStatusBar::Loaded() {
  TControl::Loaded();
  if (const QVariant v = property(SimpleTextProperty); v.isValid()) SetSimpleText(FromQString(v.toString()));
}

void TStatusBar::resizeEvent(QResizeEvent* event) {
  TControl::resizeEvent(event);
  // The room has changed, so the text is fitted again from the full one and can grow back.
  ShowText();
}

void TStatusBar::changeEvent(QEvent* event) {
  TControl::changeEvent(event);
  // A new font changes the measured width of the text.
  if (event->type() == QEvent::FontChange) ShowText();
}

// The room is the contents less the margins and the indent a framed label keeps.
void TStatusBar::ShowText() {
  const int indent = frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
  // With contents 200 wide, a margin of 2 and an x 8 wide, the room is 200 - 4 - 4 = 192.
  const int room = contentsRect().width() - 2 * margin() - indent;
  const QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, room);
  setText(shown);
  // The tooltip shows the full text only when the label had to cut it.
  setToolTip(shown == text_ ? QString() : text_);
}
