#include "platform/widgets/QtSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/Seams.h"
#include "platform/widgets/Forms.h"

namespace {

// Separators of the "Name|pattern|Name|pattern" filter form.
constexpr char FilterSeparator = '|';
constexpr char PatternSeparator = ';';
// Windows' "all files" pattern; on other systems it would need a dot in the name.
constexpr const char* WindowsAllFiles = "*.*";
constexpr const char* AllFiles = "*";

// What a message box or file dialog opens over: the active window, else the main form,
// else a form on the screen. A window that is still being mapped, or one whose drop came
// from a file manager, is not active; without a parent the box would be made transient for
// a hidden window of Qt's own, and a window manager puts it anywhere.
QWidget* DialogParent() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (TForm* main = Application->MainForm(); main && main->isVisible()) return main;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (dynamic_cast<TForm*>(window) && window->isVisible()) return window;
  return nullptr;
}

int ShowQtMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (flags & 0xF0) {
    case MB_ICONSTOP: icon = QMessageBox::Critical; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
  }
  const bool okCancel = (flags & 0x0F) == MB_OKCANCEL;
  QMessageBox box(icon, ToQString(caption), ToQString(text),
                  okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, DialogParent());
  box.setTextFormat(Qt::PlainText);
  if (okCancel && (flags & MB_DEFBUTTON2)) box.setDefaultButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Cancel ? IDCANCEL : IDOK;
}

std::optional<FileDialogAnswer> ShowQtFileDialog(const FileDialogRequest& request) {
  QFileDialog dialog(DialogParent(), ToQString(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const QStringList filters = QtNameFilters(request.filter);
  dialog.setNameFilters(filters);
  if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
    dialog.selectNameFilter(filters[request.filterIndex - 1]);
  if (request.kind == FileDialogKind::Open) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  }
  if (!request.acceptCaption.empty()) dialog.setLabelText(QFileDialog::Accept, ToQString(request.acceptCaption));
  if (!request.fileName.empty()) {
    const QFileInfo last(ToQString(request.fileName));
    dialog.setDirectory(last.absolutePath());
    dialog.selectFile(last.fileName());
  } else if (!request.initialDir.empty() && QDir(ToQString(request.initialDir)).exists()) {
    dialog.setDirectory(ToQString(request.initialDir));
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  FileDialogAnswer answer;
  answer.fileName = FromQString(QDir::toNativeSeparators(dialog.selectedFiles().first()));
  answer.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
  if (answer.filterIndex < 1) answer.filterIndex = request.filterIndex;
  return answer;
}

}  // namespace

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = ToQString(filter).split(QChar(FilterSeparator));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QChar(PatternSeparator), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      pattern = pattern.trimmed();
      if (pattern == QLatin1String(WindowsAllFiles)) pattern = QLatin1String(AllFiles);
    }
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QChar(' ')));
  }
  return filters;
}

void InstallQtSeams() {
  SetMessageBoxHandler(ShowQtMessageBox);
  SetProcessMessagesHandler([] { QCoreApplication::processEvents(); });
  SetFileDialogHandler(ShowQtFileDialog);
}
