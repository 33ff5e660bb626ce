// The conventions velmora-kit shares with the tools kit makers script with: '-' for standard
// input and output, several kits to every command, -q and -v, a summary after a batch.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "kit/SlotPicture.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"
#include "tests/velmora-kit/KitProgram.h"

namespace kittest {
namespace {

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class Conventions : public testing::Test {
protected:
  void SetUp() override {
    kit = dir.Copy(SampleKit, "home.fsh");
    sample = testsupport::ReadBytes(kit);
  }
  testsupport::TempDir dir;
  std::filesystem::path kit;
  std::vector<std::uint8_t> sample;
};

// A kit on standard input is read as the file would be; a file written to standard output
// holds the bytes the same command writes into a file, and nothing else goes there.
TEST_F(Conventions, DashIsStandardInputAndStandardOutput) {
  const auto file = [&](const std::string& name) { return (dir / name).string(); };
  struct Case {
    const char* what;
    std::vector<std::string> args;     // with '-'
    std::vector<std::string> asFiles;  // the same, with files; empty when the output is text
    std::string written;               // the file the second writes
  };
  const Case cases[] = {
      {"info of a kit on standard input", {"info", "-"}, {}, {}},
      {"info --json of a kit on standard input", {"info", "--json", "-"}, {}, {}},
      {"palette of a kit on standard input", {"palette", "-"}, {"palette", "-o", file("p.gpl"), kit.string()}, file("p.gpl")},
      {"palette -o - in JASC", {"palette", "--format", "pal", "-o", "-", kit.string()},
       {"palette", "-o", file("p.pal"), kit.string()}, file("p.pal")},
      {"show -o -", {"show", "-o", "-", kit.string()}, {"show", "-o", file("s.png"), kit.string()}, file("s.png")},
      {"extract of one picture to -", {"extract", "--image", "back", "--level", "1", "-o", "-", kit.string()},
       {"extract", "--image", "back", "--level", "1", "-o", file("x"), kit.string()}, file("x/back-32x32.bmp")},
      {"extract of one PNG picture to -",
       {"extract", "--format", "png", "--image", "sleeve", "--level", "0", "-o", "-", "-"},
       {"extract", "--format", "png", "--image", "sleeve", "--level", "0", "-o", file("y"), kit.string()},
       file("y/sleeve-64x48.png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto files = FilesIn(dir.Path());
    const bool fromInput = c.args.back() == "-";
    const KitRun dashed = RunKit(c.args, fromInput ? Text(sample) : std::string());
    ASSERT_EQ(dashed.status, 0) << Shown(dashed);
    EXPECT_EQ(dashed.err, "");
    EXPECT_EQ(FilesIn(dir.Path()), files) << "a file was made";
    if (c.asFiles.empty()) {
      // The report names the kit after where it came from, and says the same of it.
      std::vector<std::string> fromFile = c.args;
      fromFile.back() = kit.string();
      std::string expected = RunKit(fromFile).out;
      if (c.args[1] == "--json") {
        expected.replace(expected.find(kit.string()), kit.string().size(), "-");
        // A kit from standard input is not a file an export could open: the rest is the same.
        EXPECT_EQ(dashed.out, expected);
      } else {
        EXPECT_EQ(dashed.out.substr(0, 15), "standard input\n");
        EXPECT_EQ(dashed.out.substr(15), expected.substr(kit.string().size() + 1));
      }
      continue;
    }
    const KitRun toFile = RunKit(c.asFiles);
    ASSERT_EQ(toFile.status, 0) << Shown(toFile);
    std::string expected = Text(testsupport::ReadBytes(c.written));
    if (fromInput && c.args[0] == "palette")  // the palette is named after where the kit came from
      for (std::size_t at; (at = expected.find(" home")) != std::string::npos;) expected.replace(at, 5, " standard input");
    EXPECT_EQ(dashed.out, expected);
  }
}

TEST_F(Conventions, AKitOnStandardInputIsCheckedAsAFileIs) {
  struct Case {
    const char* what;
    std::string input;
    std::string err;
  };
  const Case cases[] = {
      {"nothing", "", "standard input: Cannot use standard input as a kit file: the file is 0 bytes long, shorter "
                      "than a kit file (24216 bytes).\n"},
      {"more than a kit file can hold", std::string(std::size_t(KitFileMaxSize) + 1, 'S'),
       "standard input: Cannot read standard input: the file is 16777217 bytes long, longer than any kit file "
       "(16777216 bytes at most).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const KitRun run = RunKit({"palette", "-"}, c.input);
    EXPECT_EQ(run.status, 1) << Shown(run);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

// The program reads its real standard input beside the stop signals: a kit piped in is
// read whole, and a stop while it waits for one ends the wait.
TEST_F(Conventions, TheProgramReadsAKitFromItsStandardInput) {
  Program piped(ProgramStart{{"info", "-"}, Text(sample), {}, false, false});
  EXPECT_EQ(piped.Finish(), 0) << piped.err;
  EXPECT_TRUE(piped.out.starts_with("standard input\n  export: usable\n")) << piped.out;

  Program waiting(ProgramStart{{"palette", "-"}, {}, {}, true, true});
  EXPECT_EQ(waiting.StopWith(SIGTERM), 1) << waiting.err;
  EXPECT_EQ(waiting.out, "");
  EXPECT_EQ(waiting.err, "standard input: Cannot read standard input: the command was stopped before the kit had come.\n");
}

// extract, palette and show take several kits as info and export do: each kit's files are
// named after it, each kit is done on its own, and a summary follows.
TEST_F(Conventions, SeveralKits) {
  std::vector<std::uint8_t> changed = sample;
  changed[std::size_t(KitLayout[0].Offset)] = 7;
  const auto away = dir / "away.fsh", shortKit = dir / "short.fsh";
  testsupport::WriteBytes(away, changed);
  testsupport::WriteBytes(shortKit, {sample.begin(), sample.begin() + 100});
  const auto out = dir / "out";
  const std::string shortRefused = shortKit.string() + ": Cannot use " + shortKit.string() +
                                   " as a kit file: the file is 100 bytes long, shorter than a kit file (24216 bytes).";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;  // below out, after the run
    std::string summary;
  };
  const Case cases[] = {
      {{"extract", "--image", "front", "--level", "0", "-o", out.string()},
       {"away", "away/front-100x100.bmp", "home", "home/front-100x100.bmp"}, "2 kits extracted, 1 refused"},
      {{"palette", "-o", out.string()}, {"away.gpl", "home.gpl"}, "2 kits written, 1 refused"},
      {{"palette", "--format", "pal", "-o", out.string()}, {"away.pal", "home.pal"}, "2 kits written, 1 refused"},
      {{"show", "-o", out.string()}, {"away.png", "home.png"}, "2 kits drawn, 1 refused"},
      {{"info"}, {}, "3 kits read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::filesystem::remove_all(out);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {kit.string(), shortKit.string(), away.string()});
    const KitRun run = RunKit(args);
    std::set<std::filesystem::path> expected;
    for (const std::string& name : c.files) expected.insert(out / name);
    if (!c.files.empty()) {
      EXPECT_EQ(FilesIn(out), expected);
    }
    const std::vector<std::string> err = Lines(run.err);
    ASSERT_FALSE(err.empty()) << Shown(run);
    EXPECT_EQ(err.back(), c.summary);
    if (c.args[0] == "info") continue;  // the short kit is reported, not refused
    EXPECT_EQ(run.status, 1) << Shown(run);
    EXPECT_EQ(err, (std::vector<std::string>{shortRefused, c.summary}));
  }
  // Each kit's files are its own.
  RunKit({"extract", "-o", out.string(), kit.string(), away.string()});
  EXPECT_EQ(testsupport::ReadBytes(out / "home" / "front-100x100.bmp"), SlotBmp(sample, KitLayout[0]));
  EXPECT_EQ(testsupport::ReadBytes(out / "away" / "front-100x100.bmp"), SlotBmp(changed, KitLayout[0]));
}

// -q leaves errors alone; -v adds on standard error what each step did; the data a command
// writes to standard output is the same with either.
TEST_F(Conventions, QuietAndVerbose) {
  const std::string picture = testsupport::Fixture(apptest::Pal8).string();
  const auto missing = dir / "missing.fsh";
  struct Case {
    std::vector<std::string> args;  // the kits follow
    bool dataOnOut;                 // standard output is the command's data
    std::string verboseNote;        // a line -v adds
  };
  const Case cases[] = {
      {{"info"}, true, kit.string() + ": read 24216 bytes"},
      {{"palette"}, true, kit.string() + ": read 24216 bytes"},
      {{"extract", "-o", (dir / "x").string(), "--force"}, false, (dir / "x" / "home" / "back-16x16.bmp").string() + ": wrote "},
      {{"show", "--force", "-o", (dir / "s").string()}, false, (dir / "s" / "home.png").string() + ": wrote "},
      {{"export", "--dry-run", "--front", picture}, false, picture + ": loaded, 127 x 64, 8-bit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {kit.string(), missing.string()});
    const auto with = [&](const char* option) {
      std::vector<std::string> flagged = args;
      if (option) flagged.insert(flagged.begin() + 1, option);
      return RunKit(flagged);
    };
    const KitRun normal = with(nullptr), quiet = with("-q"), verbose = with("--verbose");
    for (const KitRun* run : {&normal, &quiet, &verbose}) EXPECT_EQ(run->status, 1) << Shown(*run);
    const std::vector<std::string> errors = {Lines(normal.err).front()};
    EXPECT_EQ(Lines(quiet.err), errors) << "only the error";
    EXPECT_EQ(quiet.out, c.dataOnOut ? normal.out : "");
    EXPECT_EQ(verbose.out, normal.out);
    bool noted = false;
    for (const std::string& line : Lines(verbose.err)) noted = noted || line.starts_with(c.verboseNote);
    EXPECT_TRUE(noted) << verbose.err;
    EXPECT_EQ(Lines(verbose.err).back(), Lines(normal.err).back()) << "the summary stays last";
  }
}

// Whatever a step raises, a plain std::exception included, is reported about the kit in
// the engine's words, and the other kits are still done.
TEST_F(Conventions, AnExceptionIsReportedAboutItsKit) {
  const auto other = dir.Copy(SampleKit, "other.fsh");
  const std::string front = testsupport::Fixture(apptest::Pal8).string();
  const std::vector<std::vector<std::string>> cases = {
      {"info", kit.string(), other.string()},
      {"palette", "-o", (dir / "out").string(), kit.string(), other.string()},
      {"export", "--front", front, kit.string(), other.string()},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    KitRun run;
    {
      testsupport::FileFaults faults(
          [&](int, const testsupport::FileOperationSeen& op) -> int {
            if (op.kind == FileOperation::Read && op.fileName == kit.string()) throw std::runtime_error("boom");
            return 0;
          });
      run = RunKit(args);
    }
    EXPECT_EQ(run.status, 1) << Shown(run);
    const std::vector<std::string> err = Lines(run.err);
    ASSERT_EQ(err.size(), 2u) << Shown(run);
    EXPECT_EQ(err[0], kit.string() + ": An unexpected error occurred. (boom)");
    EXPECT_NE(run.out.find("other"), std::string::npos) << "the other kit was done: " << Shown(run);
  }
}

}  // namespace
}  // namespace kittest
