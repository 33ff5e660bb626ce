#include "velmora-kit/OutputFile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace kitcli {

bool WriteOutputFile(const std::string& file, const QByteArray& bytes, bool force, Console& console) {
  const QString name = QString::fromStdString(file);
  if (!force && QFileInfo::exists(name)) {
    Fail(console, file, "Not written: the file already exists (give --force to replace it).");
    return false;
  }
  QSaveFile out(name);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    Fail(console, file, "Cannot write " + file + ": " + out.errorString().toStdString() + ".");
    return false;
  }
  return true;
}

}  // namespace kitcli
