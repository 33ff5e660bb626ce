/*
 * Keeps one replaceable handler for each call that plain code makes outward. Each Show, Process or
 * Injected function asks its slot and falls back to a fixed answer when the slot is empty; each
 * Set function swaps the slot's content. No lock guards the slots.
 */
#include "platform/Seams.h"

#include <cstdio>
#include <utility>

namespace {
// A static inside a function is built at the first call, so a handler can be installed even during
// static initialisation.
MessageBoxHandler& MessageBoxSlot() {
  static MessageBoxHandler handler;
  return handler;
}
ProcessMessagesHandler& ProcessMessagesSlot() {
  static ProcessMessagesHandler handler;
  return handler;
}
FileDialogHandler& FileDialogSlot() {
  static FileDialogHandler handler;
  return handler;
}
FileFaultHandler& FileFaultSlot() {
  static FileFaultHandler handler;
  return handler;
}
FileSpaceHandler& FileSpaceSlot() {
  static FileSpaceHandler handler;
  return handler;
}
}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  // The handler runs from its slot, not from a copy, so it must not replace itself during the
  // call.
  if (const auto& handler = MessageBoxSlot()) return handler(text, caption, flags);
  if (caption.empty())
    std::fprintf(stderr, "%s\n", text.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return IDOK;
}

void ProcessPendingMessages() {
  if (const auto& handler = ProcessMessagesSlot()) handler();
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  // Installing an empty handler brings the fallback back.
  return std::exchange(MessageBoxSlot(), std::move(handler));
}

ProcessMessagesHandler SetProcessMessagesHandler(ProcessMessagesHandler handler) {
  return std::exchange(ProcessMessagesSlot(), std::move(handler));
}

std::optional<FileDialogAnswer> ShowFileDialog(const FileDialogRequest& request) {
  if (const auto& handler = FileDialogSlot()) return handler(request);
  return std::nullopt;
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
  return std::exchange(FileDialogSlot(), std::move(handler));
}

int InjectedFileFault(FileOperation operation, const std::string& fileName) {
  if (const auto& handler = FileFaultSlot()) return handler(operation, fileName);
  return 0;
}

FileFaultHandler SetFileFaultHandler(FileFaultHandler handler) {
  return std::exchange(FileFaultSlot(), std::move(handler));
}

std::int64_t InjectedFileSpace(const std::string& fileName, std::int64_t offset, std::int64_t count) {
  if (const auto& handler = FileSpaceSlot()) return handler(fileName, offset, count);
  // Negative because 0 would mean that no byte fits.
  return -1;
}

FileSpaceHandler SetFileSpaceHandler(FileSpaceHandler handler) {
  return std::exchange(FileSpaceSlot(), std::move(handler));
}
