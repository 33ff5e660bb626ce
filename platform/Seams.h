#pragma once
// The two calls that plain code makes into the application object: the modal message box
// and the dispatch of pending window messages. The application object installs the real
// handlers; tests install their own to answer and record. Free of Qt.

#include <functional>
#include <string>

// Message box flags and results, as the window system defines them.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr int IDOK = 1;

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
