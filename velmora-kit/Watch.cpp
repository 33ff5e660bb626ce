#include "velmora-kit/Watch.h"

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <vector>

#include "image/PictureDecode.h"
#include "platform/Checksum.h"
#include "platform/FileStream.h"
#include "platform/Graphics.h"
#include "velmora-kit/StopSignals.h"

namespace kitcli {

namespace {

// What tells one state of a picture file from another by its stamps.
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

// A state of a picture: its stamps and a digest of its contents.
struct State {
  Stamp stamp;
  std::uint32_t digest = 0;
  bool operator==(const State&) const = default;
};

std::uint32_t DigestOf(const std::string& file) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file, bytes, MaxBitmapBytes)) return 0;
  return Crc32(bytes.data(), bytes.size());
}

// Whether the file reads as a whole picture by the engine's decoders; a kind they do not
// read is left to the export, which says what is wrong with it.
bool ReadsWhole(const std::string& file) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file, bytes, MaxBitmapBytes)) return true;
  DecodedPicture picture;
  Outcome why;
  return DecodePicture(bytes, file, picture, why) != PictureDecoded::Refused;
}

struct Picture {
  std::string file;  // the name's bytes, as given
  State seen;        // at the last look (its digest at the last reading)
  bool read = false;           // whether seen's digest is of the file as its stamps say
  QElapsedTimer quiet;         // since its stamps or contents last changed
  QElapsedTimer lastRead;
  std::optional<State> exported;  // when its last export began
};

std::string NameOf(const Picture& picture) { return std::filesystem::path(picture.file).filename().string(); }

// Looks at the picture again: whether it has settled. Before the first export a picture
// that is not there has nothing to wait for (the export says so).
bool Settled(Picture& picture, bool first, Console& console) {
  const Stamp now = StampOf(picture.file);
  if (now != picture.seen.stamp) {
    if (picture.seen.stamp.exists && !now.exists)
      Say(console, NameOf(picture) + " is gone: waiting for it to come back");
    picture.seen = {now, 0};
    picture.read = false;
    picture.quiet.restart();
    return false;
  }
  if (!now.exists) return first;
  if (!picture.read || picture.lastRead.elapsed() >= WatchReadMilliseconds) {
    const std::uint32_t digest = DigestOf(picture.file);
    picture.lastRead.restart();
    // Written through a memory map, its contents change under the same stamps.
    if (picture.read && digest != picture.seen.digest) picture.quiet.restart();
    // The stamps tell of any change made while it was read.
    if (StampOf(picture.file) != now) return false;
    picture.seen.digest = digest;
    picture.read = true;
  }
  if (picture.quiet.elapsed() < WatchQuietMilliseconds) return false;
  return picture.quiet.elapsed() >= WatchLongQuietMilliseconds || ReadsWhole(picture.file);
}

}  // namespace

void WatchAndExport(const ExportOptions& request, const QStringList& kits, Console& console) {
  std::vector<Picture> pictures;
  for (const std::string& file : request.Steps.Pictures) {
    if (file.empty()) continue;
    Picture picture;
    picture.file = file;
    picture.seen.stamp = StampOf(file);
    picture.quiet.start();
    picture.lastRead.start();
    pictures.push_back(std::move(picture));
  }

  QEventLoop loop;
  QTimer look;
  look.setInterval(WatchPollMilliseconds);
  bool first = true;
  const auto lookNow = [&] {
    bool settled = true;
    for (Picture& picture : pictures) settled = Settled(picture, first, console) && settled;
    if (!settled) return;
    std::string moved;
    for (Picture& picture : pictures) {
      if (picture.exported == picture.seen) continue;
      // Taken before the export, so that a change during it is seen after.
      if (picture.exported) moved += (moved.empty() ? "" : ", ") + NameOf(picture);
      picture.exported = picture.seen;
    }
    if (!first && moved.empty()) return;
    if (!first) Say(console, moved + " changed: exporting again");
    console.failed = false;
    ExportKits(request, kits, console);
    if (first && !StopSignals::Asked())
      Say(console, "Watching " + std::to_string(pictures.size()) + (pictures.size() == 1 ? " picture" : " pictures") +
                       "; Ctrl+C ends.");
    first = false;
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
