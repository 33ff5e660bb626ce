// velmora-kit: Velmora's kits on the command line. It never opens a window, and it starts
// on Qt Core alone: what needs Qt Gui comes from its module when a command needs it.

#include <QCoreApplication>

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "velmora-kit/DescriptorOutput.h"
#include "velmora-kit/GuiModule.h"
#include "velmora-kit/Printable.h"
#include "velmora-kit/StopSignals.h"
#include "velmora-kit/VelmoraKit.h"

namespace {

// Qt's own notes on its set-up (a runtime folder missing, say) are not the user's business;
// only its errors are shown.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << kitcli::Printable(message.toStdString()) << std::endl;
}

// The one command that draws text, which takes a Qt Gui application.
bool Draws(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], "show") == 0; }

}  // namespace

int main(int argc, char** argv) {
  // From the first moment on, Ctrl+C and SIGTERM end the command after its work in
  // progress, with its own status.
  kitcli::StopSignals::CatchForTheProcess();
  qInstallMessageHandler(QtMessages);
  kitcli::SetProgramFolder(argv[0]);
  std::unique_ptr<QCoreApplication> core;
  std::string why;
  const kitcli::GuiServices* gui = Draws(argc, argv) ? kitcli::Gui(why) : nullptr;
  if (gui)
    gui->StartApplication(argc, argv);
  else
    core = std::make_unique<QCoreApplication>(argc, argv);
  kitcli::DescriptorBuffer outBuffer(STDOUT_FILENO);
  std::ostream out(&outBuffer);
  kitcli::Console console{std::cin, out, std::cerr, STDIN_FILENO, outBuffer.ErrorSlot()};
  const int status = kitcli::RunVelmoraKit(kitcli::ArgumentsOf({argv, argv + argc}), console);
  if (gui) gui->StopApplication();
  return status;
}
