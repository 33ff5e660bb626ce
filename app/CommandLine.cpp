#include "app/CommandLine.h"

#include <filesystem>
#include <system_error>

#include "app/Unit1.h"
#include "platform/widgets/Forms.h"

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine commandLine;
  if (arguments.empty()) return commandLine;
  const std::string& name = arguments.front();
  if (arguments.size() == 1 && name == VersionOption) {
    commandLine.version = true;
    return commandLine;
  }
  if (arguments.size() > 1 || name.empty() || name.front() == '-') {
    commandLine.valid = false;
    return commandLine;
  }
  // The open dialog hands over full names; so does the command line, and the dialog then
  // starts in the picture's folder.
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(name, error);
  commandLine.picture = error ? name : full.string();
  return commandLine;
}

std::string VersionLine() { return std::string("velmora ") + VELMORA_VERSION; }

void OpenFromCommandLine(TForm1& form, const CommandLine& commandLine) {
  if (commandLine.picture.empty()) return;
  // The window is up before a message about the picture can stand over it.
  form.Show();
  Application->ProcessMessages();
  Application->HandleEvent([&] { form.OpenPicture(commandLine.picture); });
}
