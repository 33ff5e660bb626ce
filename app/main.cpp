/*
 * Settles the arguments first, so a usage error, the help or the version ends before the
 * application is initialized; otherwise creates the window, opens a named picture and runs the
 * event loop.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Unit1.h"
#include "platform/widgets/Forms.h"

int main(int argc, char** argv) {
  const CommandLine commandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!commandLine.valid) {
    std::fprintf(stderr, "%s\n", UsageText);
    return UsageExitStatus;
  }
  if (commandLine.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (commandLine.version) {
    std::printf("%s\n", VersionLine().c_str());
    return 0;
  }
  try {
    Application->Initialize();
    Application->SetTitle("Velmora");
    Application->CreateForm(Form1);
    // Form1 is null until CreateForm has filled it in, so this cannot move up.
    OpenFromCommandLine(*Form1, commandLine);
    Application->Run();
  } catch (const Exception& exception) {
    Application->ShowException(exception);
    return StartFailedExitStatus;
  }
  return 0;
}
