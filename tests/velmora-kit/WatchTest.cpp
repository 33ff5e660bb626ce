// velmora-kit export --watch, run as its own program: it exports once, again each time the
// picture is saved, a line each time, and a stop signal ends it after the export in
// progress. A batch without --watch stops the same way, between two kits.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <memory>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/WindowTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"
#include "tests/velmora-kit/KitProgram.h"


namespace kittest {
namespace {

using namespace std::chrono_literals;

// What an export of picture with its own colours makes of the sample kit: the same
// whatever the kit held in the palette and the front before.
std::vector<std::uint8_t> ExportedWithOwnColours(const std::vector<std::uint8_t>& picture) {
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "picture.bmp", picture);
  const auto kit = dir.Copy(SampleKit, "kit.fsh");
  const KitRun run = RunKit({"export", "--front", (dir / "picture.bmp").string(), "--palette", "front", kit.string()});
  EXPECT_EQ(run.status, 0) << Shown(run);
  return testsupport::ReadBytes(kit);
}

TEST(Watch, ExportsOnEachSaveAndEndsAfterTheExportInProgress) {
  // The last picture takes the longest, so that the stop is likely to come during its export.
  const std::vector<std::vector<std::uint8_t>> pictures = {
      testsupport::ReadBytes(testsupport::Fixture(apptest::Pal8)), apptest::ManyColourBmp(120, 90),
      apptest::ManyColourBmp(400, 300)};
  std::vector<std::vector<std::uint8_t>> expected;
  for (const auto& picture : pictures) expected.push_back(ExportedWithOwnColours(picture));

  testsupport::TempDir dir;
  const auto picture = dir / "front.bmp";
  testsupport::WriteBytes(picture, pictures[0]);
  const auto kit = dir.Copy(SampleKit, "kit.fsh");
  const std::string wrote = kit.string() + ": wrote palette and front (3 levels)\n";
  const std::string again = "front.bmp changed: exporting again\n";
  Program program({"export", "--watch", "--front", picture.string(), "--palette", "front", kit.string()});

  ASSERT_TRUE(program.WaitFor("Ctrl+C ends.\n")) << program.out;
  EXPECT_EQ(program.out, wrote + "Watching 1 picture; Ctrl+C ends.\n");
  EXPECT_EQ(testsupport::ReadBytes(kit), expected[0]);

  testsupport::WriteBytes(picture, pictures[1]);
  ASSERT_TRUE(program.WaitFor(wrote, 2)) << program.out;
  EXPECT_EQ(program.out, wrote + "Watching 1 picture; Ctrl+C ends.\n" + again + wrote);
  EXPECT_EQ(testsupport::ReadBytes(kit), expected[1]);

  testsupport::WriteBytes(picture, pictures[2]);
  ASSERT_TRUE(program.WaitFor(again, 2)) << program.out;
  EXPECT_EQ(program.StopWith(SIGTERM), 0) << program.out << program.err;
  EXPECT_EQ(program.out, wrote + "Watching 1 picture; Ctrl+C ends.\n" + again + wrote + again + wrote +
                             "Stopped watching.\n");
  EXPECT_EQ(WithoutRecolourNotes(program.err), "");
  EXPECT_EQ(testsupport::ReadBytes(kit), expected[2]);
}

// Runs action from the watch's own event loop once the kit holds target. The export's steps
// let events through, so that a save timed from the start could land during the first
// export; timed from what the kit holds, it lands where the test means it to.
class OnceTheKitHolds {
public:
  OnceTheKitHolds(const std::filesystem::path& kit, std::vector<std::uint8_t> target, std::function<void()> action)
      : kit_(kit), target_(std::move(target)), action_(std::move(action)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (testsupport::ReadBytes(kit_) != target_) return;
      timer_.stop();
      action_();
    });
    timer_.start(20);
  }

private:
  std::filesystem::path kit_;
  std::vector<std::uint8_t> target_;
  std::function<void()> action_;
  QTimer timer_;
};

// Ends the watch run in this process, as Ctrl+C would, once the kit holds target or, should
// it never, after the patience.
class StopWhenTheKitHolds {
public:
  StopWhenTheKitHolds(const std::filesystem::path& kit, std::vector<std::uint8_t> target)
      : once_(kit, std::move(target), [] { std::raise(SIGTERM); }) {
    QTimer::singleShot(std::chrono::milliseconds(Patience), &guard_, [] { std::raise(SIGTERM); });
  }

private:
  OnceTheKitHolds once_;
  QObject guard_;
};

// An editor that sets the file to its full size first and fills it in four pieces: the
// watch exports the picture once, whole, never the half-zero file between the pieces.
TEST(Watch, APictureFilledInPiecesIsExportedOnceWhole) {
  const std::vector<std::uint8_t> first = testsupport::ReadBytes(testsupport::Fixture(apptest::Pal8));
  const std::vector<std::uint8_t> second = apptest::ManyColourBmp(120, 90);
  testsupport::TempDir dir;
  const auto picture = dir / "front.bmp";
  testsupport::WriteBytes(picture, first);
  const auto kit = dir.Copy(SampleKit, "kit.fsh");

  constexpr int Pieces = 4;
  // Longer than the watch looks apart, well inside its settle interval.
  constexpr int PieceMilliseconds = 150;
  OnceTheKitHolds save(kit, ExportedWithOwnColours(first), [&] {
    std::filesystem::resize_file(picture, 0);
    std::filesystem::resize_file(picture, second.size());
    for (int piece = 0; piece < Pieces; ++piece)
      QTimer::singleShot(PieceMilliseconds * (piece + 1), [&, piece] {
        const std::size_t from = second.size() * std::size_t(piece) / Pieces;
        const std::size_t to = second.size() * std::size_t(piece + 1) / Pieces;
        std::fstream file(picture, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(std::streamoff(from));
        file.write(reinterpret_cast<const char*>(second.data() + from), std::streamsize(to - from));
      });
  });
  const auto expected = ExportedWithOwnColours(second);
  StopWhenTheKitHolds stop(kit, expected);
  const KitRun run = RunKit({"export", "--watch", "--front", picture.string(), "--palette", "front", kit.string()});
  EXPECT_EQ(run.status, 0) << Shown(run);
  EXPECT_EQ(WithoutRecolourNotes(run.err), "");
  EXPECT_EQ(run.out, kit.string() + ": wrote palette and front (3 levels)\nWatching 1 picture; Ctrl+C ends.\n" +
                         "front.bmp changed: exporting again\n" + kit.string() +
                         ": wrote palette and front (3 levels)\nStopped watching.\n");
  EXPECT_EQ(testsupport::ReadBytes(kit), expected);
}

// Writers the watch must wait out: each ends with its last picture whole, and the kit is
// exported from it once, never from what stood in the file meanwhile.
class WatchWriter : public testing::TestWithParam<int> {};

TEST_P(WatchWriter, ExportsOnlyTheWholePicture) {
  using Bytes = std::vector<std::uint8_t>;
  const Bytes first = testsupport::ReadBytes(testsupport::Fixture(apptest::Pal8));
  const Bytes second = apptest::ManyColourBmp(120, 90);
  // The same length as the first, other colours: a save through a memory map.
  Bytes recoloured = first;
  for (std::size_t i = 54; i < 54 + 64; ++i) recoloured[i] ^= 0x5A;
  const auto writeAt = [](const std::filesystem::path& file, const Bytes& bytes, std::size_t from, std::size_t to) {
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(std::streamoff(from));
    out.write(reinterpret_cast<const char*>(bytes.data() + from), std::streamsize(to - from));
  };
  // Pieces of bytes at pause apart, the first at once.
  const auto inPieces = [&](const std::filesystem::path& file, const Bytes& bytes, int pieces, int pause) {
    for (int piece = 0; piece < pieces; ++piece)
      QTimer::singleShot(pause * piece, [=] {
        writeAt(file, bytes, bytes.size() * std::size_t(piece) / std::size_t(pieces),
                bytes.size() * std::size_t(piece + 1) / std::size_t(pieces));
      });
  };
  struct Case {
    const char* what;
    bool duringTheFirst;  // the writer is at work when the watch starts
    Bytes last;
    std::function<void(const std::filesystem::path&)> write;
  } cases[] = {
      {"set to its size, then filled in five pieces 0.7 s apart", false, second,
       [&](const std::filesystem::path& file) {
         std::filesystem::resize_file(file, 0);
         std::filesystem::resize_file(file, second.size());
         inPieces(file, second, 5, 700);
       }},
      {"rewritten in place every 0.6 s, each time in two halves", false, second,
       [&](const std::filesystem::path& file) {
         for (int round = 0; round < 3; ++round)
           QTimer::singleShot(600 * round, [=] {
             const Bytes& bytes = round == 2 ? second : apptest::ManyColourBmp(120, 90 - round);
             testsupport::WriteBytes(file, Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2)));
             QTimer::singleShot(300, [=] { testsupport::WriteBytes(file, bytes); });
           });
       }},
      {"written through a memory map", false, recoloured,
       [&](const std::filesystem::path& file) {
         const int fd = ::open(file.c_str(), O_RDWR);
         void* map = ::mmap(nullptr, recoloured.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
         ::close(fd);
         ASSERT_NE(map, MAP_FAILED);
         std::memcpy(map, recoloured.data(), recoloured.size());
         QTimer::singleShot(Patience.count() * 1000, [=] { ::munmap(map, recoloured.size()); });
       }},
      {"filled in pieces as the watch starts", true, second,
       [&](const std::filesystem::path& file) { inPieces(file, second, 4, 600); }},
  };
  {
    const Case& c = cases[GetParam()];
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const auto picture = dir / "front.bmp";
    const auto kit = dir.Copy(SampleKit, "kit.fsh");
    const Bytes expected = ExportedWithOwnColours(c.last);
    std::unique_ptr<OnceTheKitHolds> save;
    if (c.duringTheFirst) {
      testsupport::WriteBytes(picture, Bytes(c.last.size(), 0));
      QTimer::singleShot(0, [&] { c.write(picture); });
    } else {
      testsupport::WriteBytes(picture, first);
      save = std::make_unique<OnceTheKitHolds>(kit, ExportedWithOwnColours(first), [&] { c.write(picture); });
    }
    StopWhenTheKitHolds stop(kit, expected);
    const KitRun run = RunKit({"export", "--watch", "--front", picture.string(), "--palette", "front", kit.string()});
    EXPECT_EQ(run.status, 0) << Shown(run);
    const std::string wrote = kit.string() + ": wrote palette and front (3 levels)\n";
    EXPECT_EQ(run.out, wrote + "Watching 1 picture; Ctrl+C ends.\n" +
                           (c.duringTheFirst ? "" : "front.bmp changed: exporting again\n" + wrote) +
                           "Stopped watching.\n");
    EXPECT_EQ(testsupport::ReadBytes(kit), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, WatchWriter, testing::Range(0, 4));

// The picture's folder removed and made again, with the picture saved into it: the watch
// says the picture is gone, keeps watching, and exports it when it is back.
TEST(Watch, KeepsWatchingWhenThePicturesFolderIsReplaced) {
  const std::vector<std::uint8_t> second = apptest::ManyColourBmp(120, 90);
  testsupport::TempDir dir;
  const auto folder = dir / "pictures";
  std::filesystem::create_directory(folder);
  const auto picture = folder / "front.bmp";
  testsupport::WriteBytes(picture, testsupport::ReadBytes(testsupport::Fixture(apptest::Pal8)));
  const auto kit = dir.Copy(SampleKit, "kit.fsh");

  OnceTheKitHolds replace(kit, ExportedWithOwnColours(testsupport::ReadBytes(picture)), [&] {
    std::filesystem::remove_all(folder);
    QTimer::singleShot(1000, [&] {
      std::filesystem::create_directory(folder);
      testsupport::WriteBytes(picture, second);
    });
  });
  const auto expected = ExportedWithOwnColours(second);
  StopWhenTheKitHolds stop(kit, expected);
  const KitRun run = RunKit({"export", "--watch", "--front", picture.string(), "--palette", "front", kit.string()});
  EXPECT_EQ(run.status, 0) << Shown(run);
  EXPECT_EQ(run.out, kit.string() + ": wrote palette and front (3 levels)\nWatching 1 picture; Ctrl+C ends.\n" +
                         "front.bmp is gone: waiting for it to come back\nfront.bmp changed: exporting again\n" +
                         kit.string() + ": wrote palette and front (3 levels)\nStopped watching.\n");
  EXPECT_EQ(testsupport::ReadBytes(kit), expected);
}

// A save that lands while the kit is being written: that export finishes with what it
// loaded, and the picture is exported again, so that the kit ends with the last save.
TEST(Watch, APictureSavedDuringAnExportIsExportedAgain) {
  const std::vector<std::uint8_t> second = apptest::ManyColourBmp(120, 90), third = apptest::ManyColourBmp(64, 64);
  testsupport::TempDir dir;
  const auto picture = dir / "front.bmp";
  testsupport::WriteBytes(picture, testsupport::ReadBytes(testsupport::Fixture(apptest::Pal8)));
  const auto kit = dir.Copy(SampleKit, "kit.fsh");
  const auto expected = ExportedWithOwnColours(third);

  int exports = 0;
  bool saved = false;
  testsupport::FileFaults faults(
      [&](int, const testsupport::FileOperationSeen& op) {
        if (op.kind == FileOperation::Open) ++exports;
        if (op.kind == FileOperation::Write && exports == 2 && !saved) {
          saved = true;
          testsupport::WriteBytes(picture, third);
        }
        return 0;
      },
      [&](const std::string& name) { return name == kit.string(); });
  OnceTheKitHolds save(kit, ExportedWithOwnColours(testsupport::ReadBytes(picture)),
                       [&] { testsupport::WriteBytes(picture, second); });
  StopWhenTheKitHolds stop(kit, expected);
  const KitRun run = RunKit({"export", "--watch", "--front", picture.string(), "--palette", "front", kit.string()});
  EXPECT_TRUE(saved);
  EXPECT_EQ(run.status, 0) << Shown(run);
  const std::string wrote = kit.string() + ": wrote palette and front (3 levels)\n";
  const std::string again = "front.bmp changed: exporting again\n";
  EXPECT_EQ(run.out, wrote + "Watching 1 picture; Ctrl+C ends.\n" + again + wrote + again + wrote + "Stopped watching.\n");
  EXPECT_EQ(testsupport::ReadBytes(kit), expected);
}

// A signal that comes while the program is still starting (held back until it can be
// taken) ends the command after its first kit, with the command's own status.
TEST(Stop, ASignalEndsTheCommandWithItsOwnStatusWheneverItComes) {
  testsupport::TempDir dir;
  const auto first = dir / "first.fsh", second = dir / "second.fsh";
  const std::string front = testsupport::Fixture(apptest::Pal8).string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // its start
    std::string err;  // its start
  };
  const Case cases[] = {
      {{"info", first.string()}, 0, first.string() + "\n  export: usable\n", ""},
      {{"info", first.string(), second.string()}, 1, first.string() + "\n",
       second.string() + ": Not read: the command was stopped.\n"},
      {{"export", "--front", front, first.string(), second.string()}, 1, first.string() + ": wrote front (3 levels)\n",
       second.string() + ": Not exported: the command was stopped.\n"},
      {{"--version"}, 0, "velmora-kit ", ""},
      {{"info"}, 2, "", "velmora-kit info: no kit file given\n"},
  };
  for (const int signal : {SIGTERM, SIGINT})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.args) + " with signal " + std::to_string(signal));
      for (const auto& kit : {first, second}) {
        std::filesystem::remove(kit);
        dir.Copy(SampleKit, kit.filename().string());
      }
      Program program(ProgramStart{c.args, {}, {}, true, false, signal});
      EXPECT_EQ(program.Finish(), c.status) << program.out << program.err;
      EXPECT_TRUE(program.out.starts_with(c.out)) << program.out;
      EXPECT_TRUE(program.err.starts_with(c.err)) << program.err;
    }
}

// A stop during a round over many kits, wherever it falls: the kits before it hold the
// new picture, the kit in progress is finished, the rest are named as not exported and
// hold the old one, none holds part of either.
TEST(Watch, AStopDuringARoundOverManyKits) {
  const std::vector<std::uint8_t> oldPicture = testsupport::ReadBytes(testsupport::Fixture(apptest::Pal8));
  const std::vector<std::uint8_t> newPicture = apptest::ManyColourBmp(120, 90);
  const auto oldKit = ExportedWithOwnColours(oldPicture), newKit = ExportedWithOwnColours(newPicture);

  testsupport::TempDir dir;
  const auto picture = dir / "front.bmp";
  testsupport::WriteBytes(picture, oldPicture);
  constexpr int Kits = 100;
  std::vector<std::filesystem::path> kits;
  std::vector<std::string> args = {"export", "--watch", "--front", picture.string(), "--palette", "front"};
  for (int i = 0; i < Kits; ++i) {
    kits.push_back(dir.Copy(SampleKit, "kit-" + std::to_string(i) + ".fsh"));
    args.push_back(kits.back().string());
  }
  Program program(args);
  ASSERT_TRUE(program.WaitFor("Ctrl+C ends.\n")) << program.out;
  testsupport::WriteBytes(picture, newPicture);
  ASSERT_TRUE(program.WaitFor("front.bmp changed: exporting again\n")) << program.out;
  const int status = program.StopWith(SIGTERM);

  const std::vector<std::string> out = Lines(program.out.substr(program.out.find("exporting again\n") + 16));
  std::vector<std::string> err = Lines(WithoutRecolourNotes(program.err));
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "Stopped watching.");
  const int written = int(out.size()) - 1;
  // Each round ends with its summary.
  ASSERT_GE(err.size(), 2u) << program.err;
  EXPECT_EQ(err.front(), "100 kits exported");
  EXPECT_EQ(err.back(), std::to_string(written) + (written == 1 ? " kit" : " kits") + " exported" +
                            (written < Kits ? ", " + std::to_string(Kits - written) + " not begun (the command was stopped)"
                                            : std::string()));
  err.erase(err.begin());
  err.pop_back();
  ASSERT_EQ(written + int(err.size()), Kits) << program.out << program.err;
  for (int i = 0; i < Kits; ++i) {
    SCOPED_TRACE(kits[std::size_t(i)].filename().string());
    if (i < written) {
      EXPECT_EQ(out[std::size_t(i)], kits[std::size_t(i)].string() + ": wrote palette and front (3 levels)");
      EXPECT_EQ(testsupport::ReadBytes(kits[std::size_t(i)]), newKit);
    } else {
      EXPECT_EQ(err[std::size_t(i - written)], kits[std::size_t(i)].string() + ": Not exported: the command was stopped.");
      EXPECT_EQ(testsupport::ReadBytes(kits[std::size_t(i)]), oldKit);
    }
  }
  EXPECT_EQ(status, written == Kits ? 0 : 1);
}

TEST(Watch, CtrlCWhileWaitingEndsAtOnce) {
  testsupport::TempDir dir;
  const auto kit = dir.Copy(SampleKit, "kit.fsh");
  Program program({"export", "--watch", "--front", testsupport::Fixture(apptest::Pal8).string(), kit.string()});
  ASSERT_TRUE(program.WaitFor("Ctrl+C ends.\n")) << program.out;
  EXPECT_EQ(program.StopWith(SIGINT), 0) << program.out << program.err;
  EXPECT_EQ(program.out, kit.string() + ": wrote front (3 levels)\nWatching 1 picture; Ctrl+C ends.\nStopped watching.\n");
}

// A stop asked for while the first kit is written: that kit is done, the others are
// named as not exported and left as they were.
TEST(Stop, ABatchEndsAfterTheKitInProgress) {
  testsupport::TempDir dir;
  const auto first = dir.Copy(SampleKit, "first.fsh"), second = dir.Copy(SampleKit, "second.fsh"),
             third = dir.Copy(SampleKit, "third.fsh"), alone = dir.Copy(SampleKit, "alone.fsh");
  const std::string front = testsupport::Fixture(apptest::Pal8).string();
  ASSERT_EQ(RunKit({"export", "--front", front, alone.string()}).status, 0);

  bool stopped = false;
  KitRun run;
  {
    testsupport::FileFaults faults([&](int, const testsupport::FileOperationSeen& op) {
      if (op.kind == FileOperation::Write && !stopped) {
        stopped = true;
        std::raise(SIGTERM);
      }
      return 0;
    });
    run = RunKit({"export", "--front", front, first.string(), second.string(), third.string()});
  }
  ASSERT_TRUE(stopped);
  EXPECT_EQ(run.status, 1) << Shown(run);
  EXPECT_EQ(run.out, first.string() + ": wrote front (3 levels)\n");
  EXPECT_EQ(run.err, second.string() + ": Not exported: the command was stopped.\n" + third.string() +
                         ": Not exported: the command was stopped.\n1 kit exported, 2 not begun (the command was "
                         "stopped)\n");
  EXPECT_EQ(testsupport::ReadBytes(first), testsupport::ReadBytes(alone));
  const auto sample = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  EXPECT_EQ(testsupport::ReadBytes(second), sample);
  EXPECT_EQ(testsupport::ReadBytes(third), sample);
}

// A stop that ended one command must not end the next one run in the same process: the
// watch still exports again on a save and stops only on a signal of its own.
TEST(Stop, AnEarlierStopDoesNotEndTheNextWatch) {
  testsupport::TempDir dir;
  const auto kit = dir.Copy(SampleKit, "kit.fsh"), other = dir.Copy(SampleKit, "other.fsh");
  const auto picture = dir.Copy(apptest::Pal8, "picture.bmp");
  bool rewritten = false, stopped = false;
  testsupport::FileFaults faults([&](int, const testsupport::FileOperationSeen& op) {
    if (op.kind == FileOperation::Write && (!stopped || rewritten)) {
      if (stopped) rewritten = false;
      stopped = true;
      std::raise(SIGTERM);
    }
    return 0;
  });
  ASSERT_EQ(RunKit({"export", "--front", picture.string(), other.string(), kit.string()}).status, 1);

  stopped = true;
  // Saved again once the watch's first export is in the kit.
  const auto sample = testsupport::ReadBytes(kit);
  QTimer save;
  QObject::connect(&save, &QTimer::timeout, [&] {
    if (testsupport::ReadBytes(kit) == sample) return;
    save.stop();
    testsupport::WriteBytes(picture, testsupport::ReadBytes(testsupport::Fixture("bmpsuite/g/pal8gs.bmp")));
    rewritten = true;
  });
  save.start(20);
  const KitRun run = RunKit({"export", "--watch", "--front", picture.string(), kit.string()});
  EXPECT_EQ(run.status, 0) << Shown(run);
  EXPECT_EQ(run.out, kit.string() + ": wrote front (3 levels)\nWatching 1 picture; Ctrl+C ends.\n" +
                         "picture.bmp changed: exporting again\n" + kit.string() +
                         ": wrote front (3 levels)\nStopped watching.\n");
}

}  // namespace
}  // namespace kittest
