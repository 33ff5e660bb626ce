#include "app/CommandLine.h"

#include "app/Unit1.h"
#include "platform/Forms.h"

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine commandLine;
  if (arguments.empty()) return commandLine;
  const std::string& name = arguments.front();
  if (arguments.size() > 1 || name.empty() || name.front() == '-') {
    commandLine.valid = false;
    return commandLine;
  }
  commandLine.picture = name;
  return commandLine;
}

void OpenFromCommandLine(TForm1& form, const CommandLine& commandLine) {
  if (commandLine.picture.empty()) return;
  // The window is up before a message about the picture can stand over it.
  form.Show();
  Application->ProcessMessages();
  Application->HandleEvent([&] { form.OpenPicture(commandLine.picture); });
}
