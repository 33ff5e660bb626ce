#pragma once
// The two calls that plain code makes into the application object: the modal message box
// and the dispatch of pending window messages. The application object installs the real
// handlers; tests install their own to answer and record. Free of Qt.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Message box flags and results, as the window system defines them.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;  // the second button answers Enter
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

using MessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;
using ProcessMessagesHandler = std::function<void()>;

// Shows a modal message box through the installed handler; without one, the text goes to
// standard error and IDOK is returned.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags);
// Lets the installed handler dispatch pending window messages; without one, does nothing.
void ProcessPendingMessages();

// Each returns the handler it replaces, so a caller can put it back.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
ProcessMessagesHandler SetProcessMessagesHandler(ProcessMessagesHandler handler);

// The file dialogs' seam. The request carries what the dialog shows; the answer is the
// chosen name and filter entry, or none on cancel.
enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  std::string title;
  std::string acceptCaption;  // its confirming button; empty for the platform's own
  std::string filter;      // "Name|pattern|Name|pattern"
  int filterIndex = 1;     // 1-based, as the dialog keeps it
  std::string initialDir;
  std::string fileName;    // the name chosen last time, or empty
};

struct FileDialogAnswer {
  std::string fileName;
  int filterIndex = 1;
};

using FileDialogHandler =
    std::function<std::optional<FileDialogAnswer>(const FileDialogRequest& request)>;

// Shows a modal file dialog through the installed handler; without one, it is cancelled.
std::optional<FileDialogAnswer> ShowFileDialog(const FileDialogRequest& request);
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

// The file operations of TFileStream and the file functions beside it, where a test can make
// the system fail one (a stick pulled, a share gone, a full disk) or stop the program there.
enum class FileOperation { Open, Read, Write, Flush, Sync, Resize, Lock, Remove, Rename };

// Asked before each operation; returns the error number to fail it with, or 0 to let it run.
using FileFaultHandler = std::function<int(FileOperation operation, const std::string& fileName)>;

// The error number the installed handler gives the operation; 0 without a handler.
int InjectedFileFault(FileOperation operation, const std::string& fileName);
FileFaultHandler SetFileFaultHandler(FileFaultHandler handler);

// How many of the count bytes that a write puts at offset of fileName reach the file before
// the system reports the disk full (ENOSPC), as a full disk takes part of a write; a negative
// number, or no handler, lets all of them through.
using FileSpaceHandler = std::function<std::int64_t(const std::string& fileName, std::int64_t offset, std::int64_t count)>;

std::int64_t InjectedFileSpace(const std::string& fileName, std::int64_t offset, std::int64_t count);
FileSpaceHandler SetFileSpaceHandler(FileSpaceHandler handler);
