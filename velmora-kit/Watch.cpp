#include "velmora-kit/Watch.h"

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <filesystem>
#include <vector>

#include "velmora-kit/StopSignals.h"

namespace kitcli {

namespace {

// What tells one state of a picture file from another.
struct Stamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0, changed = 0;  // nanoseconds
  bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const std::string& file) {
  struct stat s {};
  if (::stat(file.c_str(), &s) != 0) return {};
  const auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
  return {true, s.st_dev, s.st_ino, s.st_size, ns(s.st_mtim), ns(s.st_ctim)};
}

struct Picture {
  std::string file;      // the name's bytes, as given
  Stamp exported;        // when its last export began
  Stamp seen;            // at the last look
  QElapsedTimer steady;  // since seen last changed
};

std::string NameOf(const Picture& picture) { return std::filesystem::path(picture.file).filename().string(); }

}  // namespace

void WatchAndExport(const ExportOptions& request, const QStringList& kits, Console& console) {
  std::vector<Picture> pictures;
  for (const std::string& file : request.Steps.Pictures) {
    if (file.empty()) continue;
    Picture picture;
    picture.file = file;
    picture.seen = picture.exported = StampOf(file);
    picture.steady.start();
    pictures.push_back(std::move(picture));
  }
  // The first export comes after the stamps, so that a save during it is seen.
  ExportKits(request, kits, console);
  if (StopSignals::Asked()) {
    Say(console, "Stopped watching.");
    return;
  }
  Say(console, "Watching " + std::to_string(pictures.size()) + (pictures.size() == 1 ? " picture" : " pictures") +
                   "; Ctrl+C ends.");

  QEventLoop loop;
  QTimer look;
  look.setInterval(WatchPollMilliseconds);
  const auto lookNow = [&] {
    std::string moved;
    for (Picture& picture : pictures) {
      const Stamp now = StampOf(picture.file);
      if (now != picture.seen) {
        if (picture.seen.exists && !now.exists)
          Say(console, NameOf(picture) + " is gone: waiting for it to come back");
        picture.seen = now;
        picture.steady.restart();
        continue;
      }
      if (!now.exists || now == picture.exported || picture.steady.elapsed() < WatchSettleMilliseconds) continue;
      picture.exported = now;  // taken before the export, so that a change during it is seen after
      moved += (moved.empty() ? "" : ", ") + NameOf(picture);
    }
    if (moved.empty()) return;
    Say(console, moved + " changed: exporting again");
    console.failed = false;
    ExportKits(request, kits, console);
    if (StopSignals::Asked()) loop.quit();
  };
  QObject::connect(&look, &QTimer::timeout, &loop, lookNow);
  QSocketNotifier stop(StopSignals::Descriptor(), QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
  look.start();
  if (!StopSignals::Asked()) loop.exec();
  Say(console, "Stopped watching.");
}

}  // namespace kitcli
