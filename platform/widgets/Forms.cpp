#include "platform/widgets/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFont>
#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <QShortcut>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <new>
#include <optional>

#include "platform/widgets/Controls.h"
#include "platform/widgets/FileDrop.h"
#include "platform/widgets/QtSupport.h"

namespace {

// Names of the form's stored settings.
constexpr const char* LeftProperty = "Left";
constexpr const char* TopProperty = "Top";
constexpr const char* BorderStyleProperty = "BorderStyle";
constexpr const char* BorderIconsProperty = "BorderIcons";
constexpr const char* IconProperty = "Icon";
constexpr const char* TabOrderProperty = "TabOrder";
constexpr const char* EventPrefix = "On";
constexpr const char* OnCreateEvent = "OnCreate";
constexpr const char* OnDropFileEvent = "OnDropFile";
constexpr const char* OnCloseEvent = "OnClose";

// Border styles that keep the window at its size.
constexpr const char* FixedBorderStyles[] = {"bsSingle", "bsDialog", "bsToolWindow"};
constexpr const char* SystemMenuIcon = "biSystemMenu";
constexpr const char* MinimizeIcon = "biMinimize";
constexpr const char* MaximizeIcon = "biMaximize";

// Also the organisation's name, so that the user's settings lie in ~/.config/velmora/.
const char* const QtApplicationName = "velmora";

// The descriptions' font sizes are points at the pixels per inch their windows were laid out
// at; their dialog font is the classic one of that time.
constexpr double DesignPixelsPerInch = 96;
constexpr double PointsPerInch = 72;
constexpr const char* DesignedDialogFont = "MS Sans Serif";

// The events a control's description can bind, and how.
struct EventBinding {
  const char* event;
  bool (*bind)(QObject* control, TNotifyEvent handler);
};

template <class Control>
bool BindClick(QObject* control, TNotifyEvent handler) {
  auto* c = dynamic_cast<Control*>(control);
  if (c) c->SetOnClick(std::move(handler));
  return c != nullptr;
}

bool BindChange(QObject* control, TNotifyEvent handler) {
  auto* c = dynamic_cast<TComboBox*>(control);
  if (c) c->SetOnChange(std::move(handler));
  return c != nullptr;
}

bool BindAnyClick(QObject* control, TNotifyEvent handler) {
  return BindClick<TBitBtn>(control, handler) || BindClick<TRadioGroup>(control, handler);
}

constexpr EventBinding EventBindings[] = {
    {"OnClick", BindAnyClick},
    {"OnChange", BindChange},
};

std::string DescribedName(const QObject* object) { return FromQString(object->objectName()); }

[[noreturn]] void DescriptionError(const std::string& what) {
  throw Exception("The form description is not valid: " + what);
}

// The focus-taking widgets below parent in the order of their TabOrder settings; a
// control without one comes after those that have one, in creation order.
void CollectTabChain(QWidget* parent, std::vector<QWidget*>& chain) {
  std::vector<QWidget*> children;
  for (QObject* child : parent->children())
    if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) children.push_back(w);
  std::stable_sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) {
    const QVariant ta = a->property(TabOrderProperty), tb = b->property(TabOrderProperty);
    if (!ta.isValid() || !tb.isValid()) return ta.isValid() && !tb.isValid();
    return ta.toInt() < tb.toInt();
  });
  for (QWidget* w : children) {
    if (w->focusPolicy() & Qt::TabFocus) chain.push_back(w);
    CollectTabChain(w, chain);
  }
}

// Held in pixels, a described font keeps its size against the controls whatever the screen's
// dots per inch, and scales with them: 8 points become the 11 pixels they were designed as.
// Parents come before their children, so a child that inherits its size is already done.
void HoldFontSizesInPixels(QWidget* form) {
  QList<QWidget*> widgets = form->findChildren<QWidget*>();
  widgets.prepend(form);
  for (QWidget* widget : widgets) {
    QFont font = widget->font();
    if (font.pixelSize() > 0 || font.pointSizeF() <= 0) continue;
    font.setPixelSize(qRound(font.pointSizeF() * DesignPixelsPerInch / PointsPerInch));
    widget->setFont(font);
  }
}

// Accepts a drag or drop that brings one file to open, as a copy, so that the source never
// deletes what it offered; refuses anything else. Returns the file's name when accepted.
std::optional<std::string> TakeDrop(QDropEvent* event, bool wanted) {
  std::optional<std::string> file;
  if (wanted && event->mimeData()) file = DroppedFile(*event->mimeData());
  if (file && (event->possibleActions() & Qt::CopyAction)) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return file;
  }
  event->ignore();
  return std::nullopt;
}

QIcon IconFrom(const QVariant& value) {
  if (value.canConvert<QIcon>()) return value.value<QIcon>();
  if (value.canConvert<QPixmap>()) return QIcon(value.value<QPixmap>());
  return QIcon(value.toString());
}

}  // namespace

// ---- TForm ----

TForm::TForm(TComponent* Owner) : QWidget(nullptr), owner_(Owner) {}

TForm::~TForm() = default;

std::string TForm::Caption() const { return FromQString(windowTitle()); }
void TForm::SetCaption(const std::string& caption) { setWindowTitle(ToQString(caption)); }
int TForm::Left() const { return x(); }
int TForm::Top() const { return y(); }

void TForm::Show() { show(); }
void TForm::Close() { close(); }

bool TForm::SaveImage(const std::string& fileName) {
  return grab().save(QString::fromStdString(fileName), "PNG");
}

void TForm::AfterConstruction() {
  if (created_) return;
  created_ = true;
  if (onCreate_) Application->HandleEvent([this] { onCreate_(this); });
}

void TForm::ApplyDescription(const THandlerResolver& resolve) {
  // The handler named, of the kind that the event takes.
  const auto bind = [&](const QObject* owner, const QVariant& name, auto kind) {
    const std::string handler = FromQString(name.toString());
    auto bound = resolve(handler).*kind;
    if (!bound)
      DescriptionError(DescribedName(owner) + " names the handler \"" + handler +
                       "\", which the form does not have");
    return bound;
  };
  const auto handlerFor = [&](const QObject* owner, const QVariant& name) {
    return bind(owner, name, &TBoundHandler::Notify);
  };

  // The window itself.
  HoldFontSizesInPixels(this);
  const QVariant left = property(LeftProperty), top = property(TopProperty);
  if (left.isValid() || top.isValid()) move(left.toInt(), top.toInt());
  const QVariant icons = property(BorderIconsProperty);
  if (icons.isValid()) {
    const QString list = icons.toString();
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (list.contains(QLatin1String(SystemMenuIcon)))
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (list.contains(QLatin1String(MinimizeIcon))) flags |= Qt::WindowMinimizeButtonHint;
    if (list.contains(QLatin1String(MaximizeIcon))) flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
  }
  const QVariant border = property(BorderStyleProperty);
  if (border.isValid()) {
    const QString style = border.toString();
    if (std::any_of(std::begin(FixedBorderStyles), std::end(FixedBorderStyles),
                    [&](const char* fixed) { return style == QLatin1String(fixed); }))
      setFixedSize(size());
  }
  const QVariant icon = property(IconProperty);
  if (icon.isValid()) setWindowIcon(IconFrom(icon));
  const QVariant onCreate = property(OnCreateEvent);
  if (onCreate.isValid()) onCreate_ = handlerFor(this, onCreate);
  const QVariant onClose = property(OnCloseEvent);
  if (onClose.isValid()) onClose_ = handlerFor(this, onClose);
  const QVariant onDropFile = property(OnDropFileEvent);
  if (onDropFile.isValid()) SetOnDropFile(bind(this, onDropFile, &TBoundHandler::DropFile));

  // The controls: their own settings, then their events.
  const QList<QObject*> descendants = findChildren<QObject*>();
  for (QObject* object : descendants)
    if (auto* described = dynamic_cast<TDescribed*>(object)) described->Loaded();
  for (QObject* object : descendants) {
    for (const QByteArray& name : object->dynamicPropertyNames()) {
      if (!name.startsWith(EventPrefix)) continue;
      const auto binding = std::find_if(std::begin(EventBindings), std::end(EventBindings),
                                        [&](const EventBinding& b) { return name == b.event; });
      if (binding == std::end(EventBindings) ||
          !binding->bind(object, handlerFor(object, object->property(name.constData()))))
        DescriptionError(DescribedName(object) + " has no event " + name.toStdString());
    }
  }

  std::vector<QWidget*> chain;
  CollectTabChain(this, chain);
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm::SetOnDropFile(TDropFileEvent handler) {
  onDropFile_ = std::move(handler);
  setAcceptDrops(bool(onDropFile_));
}

bool TForm::WantsDrop() {
  if (!onDropFile_) return false;
  bool allowed = false;
  Application->HandleEvent([&] { allowed = DropQuery(); });
  return allowed;
}

void TForm::dragEnterEvent(QDragEnterEvent* event) { TakeDrop(event, WantsDrop()); }
void TForm::dragMoveEvent(QDragMoveEvent* event) { TakeDrop(event, WantsDrop()); }

void TForm::dropEvent(QDropEvent* event) {
  const std::optional<std::string> file = TakeDrop(event, WantsDrop());
  if (!file) return;
  // Handed over once the drop has ended: the file manager waits for its end, and would hang
  // behind any message box the handler shows.
  QMetaObject::invokeMethod(
      this,
      [this, name = *file] {
        if (onDropFile_) Application->HandleEvent([&] { onDropFile_(this, name); });
      },
      Qt::QueuedConnection);
}

void TForm::AddShortCut(const std::string& keys, TNotifyEvent handler) {
  auto* shortcut = new QShortcut(QKeySequence(ToQString(keys)), this);
  QObject::connect(shortcut, &QShortcut::activated, this,
                   [this, handler = std::move(handler)] { Application->HandleEvent([&] { handler(this); }); });
}

void TForm::closeEvent(QCloseEvent* event) {
  bool allowed = true;
  Application->HandleEvent([&] { allowed = CloseQuery(); });
  if (!allowed) {
    event->ignore();
    return;
  }
  if (onClose_) Application->HandleEvent([this] { onClose_(this); });
  QWidget::closeEvent(event);
  if (event->isAccepted() && Application->MainForm() == this) QCoreApplication::exit(0);
}

// ---- TApplication ----

namespace {
TApplication TheApplication;
}
TApplication* const Application = &TheApplication;

TApplication::TApplication() = default;

TApplication::~TApplication() {
  DestroyForms();
  ownQt_.reset();
}

namespace {

constexpr const char* NoDisplayText =
    "Velmora needs a graphical display and found none (DISPLAY is not set). "
    "Without a display, run it under xvfb-run: xvfb-run -a velmora";

// Qt would abort on its own when it cannot reach a window system; say so plainly instead.
bool DisplayMissing() {
#if defined(Q_OS_LINUX)
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
    return false;
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
  return false;
#endif
}

// The descriptions name the classic 8-point dialog font, which Linux lacks. Its stand-in
// keeps the design's 11 pixels and a line no taller than its 13, and is narrower: Qt's
// controls leave their texts less room (a closed list's frame and arrow take 27 of its 129
// pixels). Of Debian's fonts, Liberation Sans Narrow (Arial Narrow's widths) is the sans
// serif that fits every text; Liberation Sans, Carlito and DejaVu Sans Condensed cut the
// longest list item.
void SubstituteDialogFont() {
  QFont::insertSubstitutions(QString::fromLatin1(DesignedDialogFont),
                             {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Arial Narrow")});
}

}  // namespace

void TApplication::Initialize() {
  if (!QCoreApplication::instance()) {
    if (DisplayMissing()) throw Exception(NoDisplayText);
    static int argc = 1;
    static char name[] = "velmora";
    static char* argv[] = {name, nullptr};
    ownQt_ = std::make_unique<QApplication>(argc, argv);
    // Registered after Qt's own statics, so this runs before they go: a program that never
    // reaches the end of Run still destroys its Qt application while Qt is whole.
    std::atexit([] { Application->Finish(); });
  }
  QCoreApplication::setOrganizationName(QtApplicationName);
  QCoreApplication::setApplicationName(QtApplicationName);
  SubstituteDialogFont();
  InstallQtSeams();
}

void TApplication::SetTitle(const std::string& title) { title_ = title; }

void TApplication::Run() {
  if (!QCoreApplication::instance()) Initialize();
  if (mainForm_ && !terminated_) {
    mainForm_->Show();
    QApplication::exec();
  }
  Finish();
}

void TApplication::Finish() {
  DestroyForms();
  if (!ownQt_) return;
  // Messages after this point go to standard error.
  SetMessageBoxHandler({});
  SetProcessMessagesHandler({});
  SetFileDialogHandler({});
  ownQt_.reset();
}

void TApplication::Terminate() {
  terminated_ = true;
  QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() { ProcessPendingMessages(); }

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return ShowMessageBox(text, caption, flags);
}

void TApplication::ShowException(const Exception& exception) {
  ShowMessageBox(exception.Message(), title_, MB_OK | MB_ICONSTOP);
}

void TApplication::HandleEvent(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const Exception& e) {
    ShowException(e);
  } catch (const std::bad_alloc&) {
    ShowException(Exception(OutOfMemoryText));
  } catch (const std::exception& e) {
    ShowException(Exception(e.what()));
  } catch (...) {
    ShowException(Exception(UnknownExceptionText));
  }
}

void TApplication::DestroyForms() {
  mainForm_ = nullptr;
  while (!forms_.empty()) forms_.pop_back();
}
