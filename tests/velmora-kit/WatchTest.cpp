// velmora-kit export --watch, run as its own program: it exports once, again each time the
// picture is saved, a line each time, and a stop signal ends it after the export in
// progress. A batch without --watch stops the same way, between two kits.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/WindowTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"

#ifndef VELMORA_KIT_PROGRAM
#error "VELMORA_KIT_PROGRAM must name the velmora-kit program"
#endif

namespace kittest {
namespace {

using namespace std::chrono_literals;

// Long enough for a sanitised build on a busy machine; nothing waits for it to pass.
constexpr auto Patience = 120s;

// The program's standard output, read as it comes.
class Program {
public:
  explicit Program(const std::vector<std::string>& args) {
    QStringList arguments;
    for (const std::string& arg : args) arguments << QString::fromStdString(arg);
    process_.start(VELMORA_KIT_PROGRAM, arguments);
  }
  ~Program() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Waits until the output holds text count times; false when it never does.
  bool WaitFor(const std::string& text, int count = 1) {
    QDeadlineTimer deadline(Patience);
    for (;;) {
      out += process_.readAllStandardOutput().toStdString();
      if (Count(text) >= count) return true;
      if (deadline.hasExpired() || (process_.state() == QProcess::NotRunning && !process_.bytesAvailable()))
        return false;
      process_.waitForReadyRead(100);
    }
  }

  // Sends signal and waits for the program to end; its exit status, or -1 when it did not
  // end of itself.
  int StopWith(int signal) {
    ::kill(pid_t(process_.processId()), signal);
    if (!process_.waitForFinished(int(std::chrono::milliseconds(Patience).count()))) return -1;
    out += process_.readAllStandardOutput().toStdString();
    err += process_.readAllStandardError().toStdString();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }

  std::string out, err;

private:
  int Count(const std::string& text) const {
    int count = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++count;
    return count;
  }

  QProcess process_;
};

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
  EXPECT_EQ(program.err, "");
  EXPECT_EQ(testsupport::ReadBytes(kit), expected[2]);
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
  std::vector<std::string> err = Lines(program.err);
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
  QTimer::singleShot(0, [&] {
    testsupport::WriteBytes(picture, testsupport::ReadBytes(testsupport::Fixture("bmpsuite/g/pal8gs.bmp")));
    rewritten = true;
  });
  const KitRun run = RunKit({"export", "--watch", "--front", picture.string(), kit.string()});
  EXPECT_EQ(run.status, 0) << Shown(run);
  EXPECT_EQ(run.out, kit.string() + ": wrote front (3 levels)\nWatching 1 picture; Ctrl+C ends.\n" +
                         "picture.bmp changed: exporting again\n" + kit.string() +
                         ": wrote front (3 levels)\nStopped watching.\n");
}

}  // namespace
}  // namespace kittest
