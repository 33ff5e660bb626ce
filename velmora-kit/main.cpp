// velmora-kit: Velmora's kits on the command line. It never opens a window.

#include <QGuiApplication>

#include <iostream>

#include "platform/gui/QtPictures.h"
#include "velmora-kit/VelmoraKit.h"

namespace {

// Qt's own notes on its set-up (a runtime folder missing, say) are not the user's business;
// only its errors are shown.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(QtMessages);
  // Qt draws the sheets and reads the fonts without any display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  InstallQtPictureDecoder();
  return kitcli::RunVelmoraKit(QCoreApplication::arguments(), std::cout, std::cerr);
}
