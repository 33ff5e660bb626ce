#pragma once
// The controls a form is built from, each on the Qt widget that serves it. Accessors carry
// the window code's names (Caption, ItemIndex, Visible, ...). Loaded() applies the
// settings of the stored description that Qt has no property for (see Forms.h).

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "platform/widgets/Forms.h"
#include "platform/graphics/Graphics.h"

class QButtonGroup;
class QImage;

// Implemented by everything that a description can hold.
class TDescribed {
public:
  virtual ~TDescribed() = default;
  virtual void Loaded() = 0;
};

// What every visible control offers, on top of its Qt widget.
template <class QtBase>
class TControl : public QtBase, public TDescribed {
public:
  explicit TControl(QWidget* parent) : QtBase(parent) {}

  bool Visible() const { return !this->isHidden(); }
  void SetVisible(bool visible) { this->setVisible(visible); }
  bool Enabled() const { return this->isEnabled(); }
  void SetEnabled(bool enabled) { this->setEnabled(enabled); }
  int Left() const { return this->x(); }
  int Top() const { return this->y(); }
  int Width() const { return this->width(); }
  int Height() const { return this->height(); }
  // Repaints at once.
  void Refresh() { this->repaint(); }

  void Loaded() override;
};

template <class QtBase>
void TControl<QtBase>::Loaded() {
  const QVariant visible = this->property("Visible");
  if (visible.isValid()) SetVisible(visible.toBool());
}

class TBitBtn : public TControl<QPushButton> {
public:
  explicit TBitBtn(QWidget* parent = nullptr);

  // A '&' marks the mnemonic: Alt and that letter press the button.
  std::string Caption() const;
  void SetCaption(const std::string& caption);

  // A glyph holds two frames side by side, normal and disabled, each as high as the
  // glyph; the colour of the bottom-left pixel is transparent.
  void SetGlyph(const QImage& glyph);

  TNotifyEvent OnClick() const { return onClick_; }
  void SetOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }

  void Loaded() override;

private:
  TNotifyEvent onClick_;
};

// A drop-down list without an edit field.
class TComboBox : public TControl<QComboBox> {
public:
  explicit TComboBox(QWidget* parent = nullptr);

  std::vector<std::string> Items() const;
  void SetItems(const std::vector<std::string>& items);
  // -1 when no item is selected.
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int index);

  TNotifyEvent OnChange() const { return onChange_; }
  void SetOnChange(TNotifyEvent handler) { onChange_ = std::move(handler); }

  void Loaded() override;

private:
  TNotifyEvent onChange_;
};

// A captioned group of radio buttons laid out in columns, filled column by column.
class TRadioGroup : public TControl<QGroupBox> {
public:
  explicit TRadioGroup(QWidget* parent = nullptr);
  ~TRadioGroup() override;

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  int Columns() const { return columns_; }
  void SetColumns(int columns);
  const std::vector<std::string>& Items() const { return items_; }
  void SetItems(const std::vector<std::string>& items);
  // -1 when no item is selected.
  int ItemIndex() const;
  void SetItemIndex(int index);

  TNotifyEvent OnClick() const { return onClick_; }
  void SetOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }

  void Loaded() override;

private:
  void Rebuild();

  int columns_ = 1;
  std::vector<std::string> items_;
  QButtonGroup* buttons_;
  TNotifyEvent onClick_;
};

class TLabel : public TControl<QLabel> {
public:
  explicit TLabel(QWidget* parent = nullptr);

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  // The background colour, painted unless the label is transparent.
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  TColor FontColor() const { return fontColor_; }
  void SetFontColor(TColor color);

  void Loaded() override;

private:
  void ApplyColours();

  TColor color_ = 0xF0F0F0;
  TColor fontColor_ = clBlack;
  bool transparent_ = true;
};

// Its bevel is the frame: shape Panel, shadow Raised, one pixel wide.
class TPanel : public TControl<QFrame> {
public:
  explicit TPanel(QWidget* parent = nullptr);
};

// Its bevel is the frame: for a lowered box, shape Box, shadow Sunken.
class TBevel : public TControl<QFrame> {
public:
  explicit TBevel(QWidget* parent = nullptr);
};

class TImage : public TControl<QWidget> {
public:
  explicit TImage(QWidget* parent = nullptr);
  ~TImage() override;

  TPicture* Picture() { return picture_.get(); }
  // Scales the picture to the whole control, its aspect ratio not kept.
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);

  void Loaded() override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::unique_ptr<TPicture> picture_;
  bool stretch_ = false;
};

// One simple panel of text across the whole bar. A text longer than the bar ends in "..."
// there, and shows whole as the bar's tool tip.
class TStatusBar : public TControl<QLabel> {
public:
  explicit TStatusBar(QWidget* parent = nullptr);

  std::string SimpleText() const;
  void SetSimpleText(const std::string& text);

  void Loaded() override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void ShowText();
  QString text_;
};
