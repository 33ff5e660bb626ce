#pragma once
// The application object and the form base.
//
// A form is built from a stored description: a Qt Designer .ui file beside the form's
// unit, compiled by uic (velmora_add_forms in platform/VelmoraForms.cmake). Our controls
// appear in it as custom widgets. Qt's own properties hold geometry, texts, fonts, combo
// box items and frame shapes; the settings Qt has no property for are dynamic properties
// with the names the window code uses: Left, Top, BorderStyle, BorderIcons, Icon, OnCreate,
// OnClose and OnDropFile on the form; TabOrder, Visible, Color, FontColor, Transparent,
// ItemIndex, Items, Columns, Glyph, SimpleText, Stretch, Filter, InitialDir, Title,
// AcceptCaption and OnClick on controls.
//
// A form class names its controls through the generated Ui class and lists its handlers:
//
//   class TForm1 : public TForm, public Ui::TForm1 {
//   public:
//     explicit TForm1(TComponent* Owner) : TForm(Owner) { LoadDescription(this); }
//     void FormCreate(TObject* Sender);
//     void BitBtn1Click(TObject* Sender);
//     void FormDropFile(TObject* Sender, const std::string& FileName);
//     BEGIN_HANDLERS(TForm1)
//       HANDLER(FormCreate)
//       HANDLER(BitBtn1Click)
//       HANDLER(FormDropFile)
//     END_HANDLERS
//   };
//
// LoadDescription builds the controls, applies the dynamic properties and binds every
// OnClick/OnCreate/OnClose/OnDropFile name to the listed member of that name; an unknown
// name, or a member of the other kind, raises Exception. Every handler runs through
// TApplication::HandleEvent, which shows an escaping exception with ShowException, so no
// exception crosses Qt's event loop.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Seams.h"
#include "platform/SysUtils.h"

class QApplication;

using TObject = QObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TDropFileEvent = std::function<void(TObject* Sender, const std::string& FileName)>;

// What owns a form: the application object.
class TComponent {
public:
  TComponent() = default;
  virtual ~TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
};

// The handler that a description names, bound to the form: the member of its kind is set.
struct TBoundHandler {
  TNotifyEvent Notify;
  TDropFileEvent DropFile;
};
// Finds the handler that a description names; an empty result when there is none.
using THandlerResolver = std::function<TBoundHandler(const std::string& name)>;

template <class Form>
struct THandlerEntry {
  using NotifyMethod = void (Form::*)(TObject*);
  using DropFileMethod = void (Form::*)(TObject*, const std::string&);
  THandlerEntry(const char* name, NotifyMethod method) : Name(name), Notify(method) {}
  THandlerEntry(const char* name, DropFileMethod method) : Name(name), DropFile(method) {}
  const char* Name;
  NotifyMethod Notify = nullptr;
  DropFileMethod DropFile = nullptr;
};

#define BEGIN_HANDLERS(FormClass)                                                     \
  using HandlerFormType = FormClass;                                                  \
  static const std::vector<::THandlerEntry<FormClass>>& PublishedHandlers() {        \
    static const std::vector<::THandlerEntry<FormClass>> handlers {
#define HANDLER(Method) {#Method, &HandlerFormType::Method},
#define END_HANDLERS \
  };                 \
  return handlers;   \
  }

class TForm : public QWidget {
public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  int Left() const;
  int Top() const;
  TComponent* Owner() const { return owner_; }

  TNotifyEvent OnCreate() const { return onCreate_; }
  void SetOnCreate(TNotifyEvent handler) { onCreate_ = std::move(handler); }
  // Runs when the window closes, once CloseQuery has let it: the user closed it (or Close
  // was called). Not when a form is destroyed without closing.
  TNotifyEvent OnClose() const { return onClose_; }
  void SetOnClose(TNotifyEvent handler) { onClose_ = std::move(handler); }
  // Runs handler, through the application's event dispatch, when keys ("Ctrl+O") are
  // pressed while the window is active.
  void AddShortCut(const std::string& keys, TNotifyEvent handler);
  // One local file dropped on the window, by name. While a handler is set and DropQuery
  // allows it, the window takes such a drop (offered as a copy) and refuses any other:
  // several files, text, a remote address, a folder. The handler runs from the message
  // loop once the drop has ended.
  TDropFileEvent OnDropFile() const { return onDropFile_; }
  void SetOnDropFile(TDropFileEvent handler);

  // Runs OnCreate once, through the application's event dispatch. CreateForm calls it
  // after construction; a form constructed directly calls it itself.
  void AfterConstruction();

  void Show();
  void Close();
  // Saves what the form's client area shows as a PNG file; false when it cannot be written.
  bool SaveImage(const std::string& fileName);
  // Asked before the window closes; false keeps it open.
  virtual bool CloseQuery() { return true; }
  // Asked while a file is dragged over the window and when it is dropped; false refuses it
  // for now, as a disabled control would.
  virtual bool DropQuery() { return true; }

protected:
  // Builds the form from its description (the generated Ui class that Form derives from)
  // and binds the handlers that Form lists.
  template <class Form>
  void LoadDescription(Form* self) {
    self->setupUi(self);
    ApplyDescription([self](const std::string& name) {
      TBoundHandler bound;
      for (const auto& entry : Form::PublishedHandlers()) {
        if (name != entry.Name) continue;
        if (entry.Notify)
          bound.Notify = [self, method = entry.Notify](TObject* sender) { (self->*method)(sender); };
        if (entry.DropFile)
          bound.DropFile = [self, method = entry.DropFile](TObject* sender, const std::string& file) {
            (self->*method)(sender, file);
          };
      }
      return bound;
    });
  }
  void ApplyDescription(const THandlerResolver& resolve);

  // Closing the main form ends Run's message loop.
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  // A handler is set and DropQuery allows a drop now.
  bool WantsDrop();

  TComponent* owner_;
  TNotifyEvent onCreate_;
  TNotifyEvent onClose_;
  TDropFileEvent onDropFile_;
  bool created_ = false;
};

class TApplication : public TComponent {
public:
  TApplication();
  ~TApplication() override;

  // Creates the Qt application unless one exists, and installs the real message box,
  // message dispatch and file dialog handlers behind the seams.
  void Initialize();
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);

  // Constructs the form with this object as owner, stores it in reference, then runs its
  // OnCreate. The first form created is the main form. The application owns the forms.
  template <class Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>(this);
    reference = form.get();
    forms_.push_back(std::move(form));
    if (!mainForm_) mainForm_ = reference;
    reference->AfterConstruction();
  }
  TForm* MainForm() const { return mainForm_; }

  // Shows the main form and dispatches messages until it is closed (or Terminate was
  // called); then destroys the forms and, if Initialize made it, the Qt application, so that
  // nothing of Qt outlives the program's main function. Returns at once without a main form.
  void Run();
  // Ends Run's message loop; a later Run returns at once after its clean-up.
  void Terminate();
  void ProcessMessages();
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
  // A modal box with the message, the title as caption, the stop icon and one OK button.
  void ShowException(const Exception& exception);

  // Runs one event handler; an exception that escapes it is shown and goes no further.
  void HandleEvent(const std::function<void()>& handler);

  // Destroys the forms now, newest first.
  void DestroyForms();

private:
  std::string title_;
  // Destroys the forms and, if Initialize made it, the Qt application.
  void Finish();

  std::unique_ptr<QApplication> ownQt_;
  bool terminated_ = false;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
};

extern TApplication* const Application;
