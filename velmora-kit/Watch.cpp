#include "velmora-kit/Watch.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <map>

#include "velmora-kit/StopSignals.h"

namespace kitcli {

namespace {

// An editor saves in several steps (often a new file renamed over the old one); the
// export waits until the file has been quiet this long.
constexpr int SettleMilliseconds = 300;

struct Stamp {
  bool exists = false;
  qint64 size = 0;
  qint64 modified = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const QString& file) {
  const QFileInfo info(file);
  if (!info.exists()) return {};
  return {true, info.size(), info.lastModified().toMSecsSinceEpoch()};
}

}  // namespace

void WatchAndExport(const ExportOptions& request, const QStringList& kits, Console& console) {
  std::map<QString, Stamp> stamps;
  QFileSystemWatcher watcher;
  for (const std::string& picture : request.Steps.Pictures) {
    if (picture.empty()) continue;
    const QString file = QFileInfo(QString::fromStdString(picture)).absoluteFilePath();
    stamps[file] = StampOf(file);
    watcher.addPath(file);
    watcher.addPath(QFileInfo(file).absolutePath());  // sees a file saved by renaming
  }
  // The first export comes after the stamps, so that a save during it is seen.
  ExportKits(request, kits, console);
  if (StopSignals::Asked()) return;
  console.out << "Watching " << stamps.size() << (stamps.size() == 1 ? " picture" : " pictures")
              << "; Ctrl+C ends." << std::endl;

  QEventLoop loop;
  QTimer settle;
  settle.setSingleShot(true);
  settle.setInterval(SettleMilliseconds);
  const auto changed = [&] {
    for (const auto& [file, stamp] : stamps)
      if (!watcher.files().contains(file) && QFileInfo::exists(file)) watcher.addPath(file);
    settle.start();
  };
  QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, changed);
  QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, changed);
  QObject::connect(&settle, &QTimer::timeout, &loop, [&] {
    QStringList moved;
    for (auto& [file, stamp] : stamps) {
      const Stamp now = StampOf(file);
      if (now == stamp) continue;
      stamp = now;  // taken before the export, so that a change during it is seen after
      moved << QFileInfo(file).fileName();
    }
    if (moved.isEmpty()) return;
    console.out << Printable(moved.join(", ").toStdString()) << " changed: exporting again" << std::endl;
    console.failed = false;
    ExportKits(request, kits, console);
    if (StopSignals::Asked()) loop.quit();
  });
  QSocketNotifier stop(StopSignals::Descriptor(), QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
  if (!StopSignals::Asked()) loop.exec();
  console.out << "Stopped watching." << std::endl;
}

}  // namespace kitcli
