// What velmora-kit does with hostile paths and names: a FIFO or a device never blocks it
// and is never replaced, a symbolic link is written through only with --force, and no
// name reaches the terminal with a control character in it; any file that exists can be
// named, whatever its name's bytes.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/FshDirectory.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"
#include "tests/velmora-kit/KitProgram.h"
#include "velmora-kit/FileNames.h"

namespace kittest {
namespace {

namespace fs = std::filesystem;

bool IsFifo(const fs::path& path) { return fs::is_fifo(fs::symlink_status(path)); }

// Run as the program itself, so that a command that waited on a FIFO would fail the test
// after the patience instead of holding it.
TEST(HostilePaths, AFifoAsTheKitOrThePictureIsRefusedAtOnce) {
  testsupport::TempDir dir;
  const fs::path fifo = dir / "kit.fsh";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string name = fifo.string();
  const std::string notRegular = name + ": Cannot read " + name + ": it is not a regular file.\n";
  const auto kit = dir.Copy(SampleKit, "real.fsh");
  struct Case {
    std::vector<std::string> args;
    std::string err;  // its start
  };
  const Case cases[] = {
      {{"info", name}, notRegular},
      {{"info", "--json", name}, notRegular},
      {{"extract", "-o", (dir / "out").string(), name}, notRegular},
      {{"palette", name}, notRegular},
      {{"palette", "-o", (dir / "p.gpl").string(), name}, notRegular},
      {{"show", "-o", (dir / "s.png").string(), name}, notRegular},
      {{"export", "--front", testsupport::Fixture(apptest::Pal8).string(), name},
       name + ": Cannot use " + name + " as a kit file: it is not a file.\n"},
      {{"export", "--front", name, kit.string()}, name + ": "},
      {{"export", "--convert", "--front", name, kit.string()}, name + ": Cannot load " + name + ": it is not a regular file.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto files = FilesIn(dir.Path());
    Program program(c.args);
    EXPECT_EQ(program.Finish(), 1) << program.out << program.err;
    EXPECT_TRUE(program.err.starts_with(c.err)) << program.err;
    EXPECT_EQ(FilesIn(dir.Path()), files);
    EXPECT_TRUE(IsFifo(fifo));
  }
}

// Outputs are regular files or new names: a FIFO, a device or a folder is never replaced,
// a symbolic link is written through only with --force and only to a regular file, and one
// that points nowhere is never followed.
TEST(HostilePaths, OutputsAreRegularFilesOrNewNames) {
  testsupport::TempDir dir, elsewhere;
  const auto kit = dir.Copy(SampleKit, "kit.fsh");
  const fs::path out = dir / "out";
  fs::create_directory(out);
  const fs::path other = elsewhere / "other";  // a file in another folder
  struct Target {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string refusal;       // without --force
    std::string forced;        // with --force; empty: written
  };
  const std::string exists = "Not written: it is a symbolic link to a file that exists (give --force to write "
                             "through it).";
  const Target targets[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "Not written: it is a FIFO, not a regular file.", "Not written: it is a FIFO, not a regular file."},
      {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, exists,
       "Not written: it is a device, not a regular file."},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "Not written: it is a folder.",
       "Not written: it is a folder."},
      {"a link to nothing", [&](const fs::path& p) { fs::create_symlink(elsewhere / "missing", p); },
       "Not written: it is a symbolic link to nothing; velmora-kit does not follow it.",
       "Not written: it is a symbolic link to nothing; velmora-kit does not follow it."},
      {"a link to a file in another folder",
       [&](const fs::path& p) {
         testsupport::WriteBytes(other, {'o', 'l', 'd'});
         fs::create_symlink(other, p);
       },
       exists, ""},
  };
  struct Command {
    std::vector<std::string> args;  // the kit follows
    fs::path output;
  };
  const Command commands[] = {
      {{"palette", "-o", (out / "p.gpl").string()}, out / "p.gpl"},
      {{"show", "-o", (out / "s.png").string()}, out / "s.png"},
      {{"extract", "--image", "front", "--level", "2", "-o", out.string()}, out / "front-25x25.bmp"},
  };
  for (const Command& command : commands)
    for (const Target& target : targets)
      for (const bool force : {false, true}) {
        SCOPED_TRACE(command.args[0] + " into " + target.what + (force ? " with --force" : ""));
        fs::remove_all(out);
        fs::create_directory(out);
        fs::remove(other);
        target.make(command.output);
        const auto before = fs::symlink_status(command.output).type();
        std::vector<std::string> args = command.args;
        if (force) args.push_back("--force");
        args.push_back(kit.string());
        Program program(args);
        const int status = program.Finish();
        const std::string& refusal = force ? target.forced : target.refusal;
        EXPECT_EQ(fs::symlink_status(command.output).type(), before) << "the name was replaced";
        if (refusal.empty()) {
          EXPECT_EQ(status, 0) << program.err;
          EXPECT_GT(fs::file_size(other), 3u) << "written through the link";
        } else {
          EXPECT_EQ(status, 1) << program.err;
          EXPECT_EQ(program.err, command.output.string() + ": " + refusal + "\n");
          if (fs::exists(other)) {
            EXPECT_EQ(testsupport::ReadBytes(other), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
          }
        }
        EXPECT_FALSE(fs::exists(elsewhere / "missing"));
        for (const auto& entry : fs::directory_iterator(out))
          EXPECT_EQ(entry.path(), command.output) << "a file was left beside it";
      }
}

// A write to standard output or standard error that fails ends the command with status 1,
// and one to standard output is said on standard error.
TEST(HostilePaths, AFailedWriteToTheStandardStreamsEndsWithStatus1) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  testsupport::TempDir dir;
  const auto kit = dir.Copy(SampleKit, "kit.fsh");
  const std::vector<std::vector<std::string>> cases = {
      {"info", kit.string()},
      {"info", "--json", kit.string()},
      {"palette", kit.string()},
      {"show", "-o", "-", kit.string()},
      {"extract", "--image", "front", "--level", "0", "-o", "-", kit.string()},
      {"export", "--front", testsupport::Fixture(apptest::Pal8).string(), kit.string()},
      {"--help"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    Program program(ProgramStart{args, {}, "/dev/full", false, false});
    EXPECT_EQ(program.Finish(), 1) << program.err;
    EXPECT_EQ(program.err, "velmora-kit: Cannot write to standard output: No space left on device.\n");
  }
}

// Names as the system's bytes, with what terminals act on in them: each file can be used,
// and every message and report shows the name escaped, in text and in JSON alike.
// A picture export refuses is refused by import and palette --set too, in the same words,
// and no command writes into the kit: here a BMP whose colour table is missing (its header
// counts 4294967295 colours).
TEST(HostilePictures, WhatExportRefusesImportAndPaletteSetRefuse) {
  testsupport::TempDir dir;
  const fs::path kit = dir.Copy(SampleKit, "kit.fsh");
  std::vector<std::uint8_t> bmp = testsupport::ReadBytes(testsupport::Fixture(apptest::Pal8));
  constexpr std::size_t ColoursUsedAt = 46;
  for (int i = 0; i < 4; ++i) bmp[ColoursUsedAt + std::size_t(i)] = 0xFF;
  const fs::path picture = dir / "front-100x100.bmp";
  testsupport::WriteBytes(picture, bmp);
  const auto before = testsupport::ReadBytes(kit);
  const std::vector<std::vector<std::string>> commands = {
      {"export", "--front", picture.string(), kit.string()},
      {"import", "--image", "front", "--level", "0", picture.string(), kit.string()},
      {"palette", "--set", picture.string(), kit.string()},
  };
  std::string refusal;
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const KitRun run = RunKit(args);
    EXPECT_EQ(run.status, 1) << Shown(run);
    const std::string first = run.err.substr(0, run.err.find('\n'));
    EXPECT_TRUE(first.starts_with(picture.string() + ": ")) << run.err;
    if (refusal.empty()) refusal = first;
    EXPECT_EQ(first, refusal);
    EXPECT_EQ(testsupport::ReadBytes(kit), before);
  }
}

TEST(HostileNames, ControlsBidirectionalOverridesAndInvalidUtf8) {
  struct Case {
    const char* what;
    std::string name;   // its bytes
    std::string shown;  // as the terminal gets it
  };
  const Case cases[] = {
      {"a C1 control in UTF-8 (CSI)", "kit\xC2\x9B" "2J.fsh", "kit\\u009B2J.fsh"},
      {"a C1 control as a byte", "kit\x9B" "2J.fsh", "kit\\x9B2J.fsh"},
      {"a right-to-left override", "kit\xE2\x80\xAE" "hsf.bmp", "kit\\u202Ehsf.bmp"},
      {"an escape", "kit\x1B]0;owned\x07.fsh", "kit\\x1B]0;owned\\x07.fsh"},
      {"a line break", "kit\nfake: line.fsh", "kit\\x0Afake: line.fsh"},
      {"bytes that are not UTF-8", "kit\xFF\xFE.fsh", "kit\\xFF\\xFE.fsh"},
  };
  const std::string picture = testsupport::Fixture(apptest::Pal8).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string kit = (dir / c.name).string();
    fs::copy_file(testsupport::Fixture(SampleKit), kit);
    const std::string shownKit = dir.Path().string() + "/" + c.shown;
    const std::string missing = (dir / ("missing-" + c.name)).string();
    const std::string shownMissing = dir.Path().string() + "/missing-" + c.shown;

    // Printable ASCII, line ends, and the tabs of a GIMP palette's lines.
    const auto clean = [&](const KitRun& run) {
      for (const std::string* stream : {&run.out, &run.err})
        for (const unsigned char byte : *stream)
          ASSERT_TRUE(byte == '\n' || byte == '\t' || (byte >= 0x20 && byte < 0x7F)) << "byte " << int(byte) << " in " << *stream;
    };
    const KitRun info = RunKit({"info", kit});
    EXPECT_EQ(info.status, 0) << Shown(info);
    EXPECT_EQ(Lines(info.out).at(0), shownKit);
    clean(info);

    const KitRun json = RunKit({"info", "--json", kit, missing});
    clean(json);
    const QJsonArray kits = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).array();
    ASSERT_EQ(kits.size(), 2) << json.out;
    EXPECT_EQ(kitcli::FileBytes(kits[0].toObject()["file"].toString()), kit) << "the name's own bytes";
    EXPECT_EQ(kitcli::FileBytes(kits[1].toObject()["file"].toString()), missing);
    EXPECT_EQ(Lines(json.err).at(0).substr(0, shownMissing.size() + 2), shownMissing + ": ");

    const KitRun exported = RunKit({"export", "--front", picture, kit});
    EXPECT_EQ(exported.status, 0) << Shown(exported);
    EXPECT_EQ(exported.out, shownKit + ": wrote front (3 levels)\n");
    const KitRun refused = RunKit({"export", "--front", picture, missing});
    EXPECT_EQ(refused.err, shownMissing + ": Cannot use " + shownMissing + " as a kit file: the file does not exist.\n");
    clean(refused);

    const std::string out = (dir / ("out-" + c.name)).string();
    const KitRun extracted = RunKit({"extract", "--image", "back", "--level", "2", "-o", out, kit});
    EXPECT_EQ(extracted.status, 0) << Shown(extracted);
    EXPECT_EQ(extracted.out, dir.Path().string() + "/out-" + c.shown + "/back-16x16.bmp\n");
    EXPECT_TRUE(fs::exists(out + "/back-16x16.bmp"));
    const KitRun sheet = RunKit({"show", "-o", out + ".png", kit});
    EXPECT_EQ(sheet.status, 0) << Shown(sheet);
    EXPECT_TRUE(fs::exists(out + ".png"));
    const KitRun palette = RunKit({"palette", kit});
    EXPECT_EQ(palette.status, 0) << Shown(palette);
    clean(palette);

    const KitRun picked = RunKit({"export", "--front", kit, kit});
    EXPECT_EQ(picked.err.substr(0, shownKit.size() + 2), shownKit + ": ") << Shown(picked);
    clean(picked);
  }
}

// The names inside a kit reach the terminal escaped too.
TEST(HostileNames, AnEntryNameWithControlsInIt) {
  testsupport::TempDir dir;
  std::vector<std::uint8_t> bytes = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  const std::string name = "\x1B[2J";
  std::copy(name.begin(), name.end(), bytes.begin() + FshHeaderBytes);
  const auto kit = dir / "kit.fsh";
  testsupport::WriteBytes(kit, bytes);
  const KitRun text = RunKit({"info", kit.string()});
  EXPECT_NE(text.out.find("\n    \\x1B[2J  header at 88"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find('\x1B'), std::string::npos);
  const KitRun json = RunKit({"info", "--json", kit.string()});
  EXPECT_NE(json.out.find("\"name\": \"\\u001b[2J\""), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find('\x1B'), std::string::npos);
}

// JSON escapes what a terminal acts on as \u escapes, and the document stays valid.
TEST(HostileNames, JsonCarriesControlsAsEscapes) {
  testsupport::TempDir dir;
  const std::string name = "a\xC2\x9B" "b\xE2\x80\xAE" "c\xE2\x81\xA6.fsh";
  const auto kit = dir / name;
  fs::copy_file(testsupport::Fixture(SampleKit), kit);
  const KitRun json = RunKit({"info", "--json", kit.string()});
  EXPECT_NE(json.out.find("a\\u009bb\\u202ec\\u2066.fsh"), std::string::npos) << json.out;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError);
  EXPECT_EQ(document.array()[0].toObject()["file"].toString().toStdString(), kit.string());
}

}  // namespace
}  // namespace kittest
