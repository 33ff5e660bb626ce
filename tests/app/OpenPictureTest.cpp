// One load command, three ways in: the open dialog, the program's argument and a file
// dropped on the window. Each does the same steps with the same messages, and the dialog
// then starts with the name; a drop while an export runs is refused like a click.

#include <QApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "image/GBitmap.h"
#include "platform/SysUtils.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/DropEvents.h"

#ifndef VELMORA_PROGRAM
#error "VELMORA_PROGRAM must name the velmora program"
#endif
#ifndef VELMORA_KIT_PROGRAM
#error "VELMORA_KIT_PROGRAM must name the velmora-kit program"
#endif

namespace apptest {
namespace {

using OpenPicture = WindowTest;

QUrl Local(const std::filesystem::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

// What a load leaves: the messages, the preview and the working picture.
struct LoadOutcome {
  std::vector<std::string> messages;  // "caption|flags|text"
  PreviewState preview;
  WorkImageState image;
  bool operator==(const LoadOutcome&) const = default;
};

struct Route {
  const char* name;
  std::function<void(TForm1&, DialogAnswers&, const std::filesystem::path&)> open;
};

const Route Routes[] = {
    {"the dialog",
     [](TForm1& form, DialogAnswers& dialogs, const std::filesystem::path& file) {
       dialogs.Choose(file);
       form.BitBtn1->click();
     }},
    {"the command line",
     [](TForm1& form, DialogAnswers&, const std::filesystem::path& file) {
       const CommandLine commandLine = ParseCommandLine({file.string()});
       ASSERT_TRUE(commandLine.valid);
       OpenFromCommandLine(form, commandLine);
       EXPECT_TRUE(form.isVisible());
     }},
    {"a drop",
     [](TForm1& form, DialogAnswers&, const std::filesystem::path& file) {
       const testsupport::DropAnswer answer = testsupport::DragAndDrop(form, *testsupport::UrlData({Local(file)}));
       EXPECT_TRUE(answer.dragTaken);
       EXPECT_TRUE(answer.dropTaken);
     }},
};

TEST_F(OpenPicture, EveryWayInLoadsAlikeAndTheDialogThenStartsWithTheName) {
  testsupport::WriteBytes(dir / "notes.bmp", {'n', 'o', 't', 'e', 's'});
  struct Case {
    const char* what;
    std::filesystem::path file;
    const char* message;  // the one message's text, or its start; none for a clean load
    bool pixels;          // the working picture can be exported
  };
  const Case cases[] = {
      {"an 8-bit picture", testsupport::Fixture(Pal8), nullptr, true},
      {"a true-colour picture", testsupport::Fixture("bmpsuite/g/rgb24.bmp"), EightBitOnlyText, false},
      {"no picture", dir / "notes.bmp", InvalidBitmapText, false},
      {"a missing file", dir / "missing.bmp", "Cannot open file", false},
  };
  for (const Case& c : cases) {
    std::optional<LoadOutcome> first;
    for (const Route& route : Routes) {
      SCOPED_TRACE(std::string(c.what) + " through " + route.name);
      boxes.shown.clear();
      form = std::make_unique<TForm1>(Application);
      form->AfterConstruction();
      route.open(*form, dialogs, c.file);

      LoadOutcome outcome{{}, Snapshot(Preview()), Snapshot(form->WorkImage)};
      for (const auto& shown : boxes.shown)
        outcome.messages.push_back(shown.caption + "|" + std::to_string(shown.flags) + "|" + shown.text);
      if (c.message) {
        ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
        EXPECT_EQ(boxes.shown[0].text.rfind(c.message, 0), 0u) << boxes.shown[0].text;
      } else {
        EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
      }
      EXPECT_EQ(outcome.image.hasPixels, c.pixels);
      if (first) {
        EXPECT_TRUE(outcome == *first) << "differs from the load through the dialog";
      } else {
        first = outcome;
      }

      dialogs.Cancel();
      form->BitBtn1->click();
      ASSERT_FALSE(dialogs.requests.empty());
      EXPECT_EQ(dialogs.requests.back().fileName, c.file.string());
    }
  }
}

TEST_F(OpenPicture, WithoutArgumentsTheWindowOpensEmpty) {
  const CommandLine commandLine = ParseCommandLine({});
  ASSERT_TRUE(commandLine.valid);
  OpenFromCommandLine(*form, commandLine);
  EXPECT_TRUE(Preview().Empty());
  EXPECT_FALSE(form->WorkImage.Pixels);
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
  EXPECT_TRUE(dialogs.requests.empty());
}

TEST(CommandLineName, IsTheFullNameAsTheDialogGivesIt) {
  const std::filesystem::path here = std::filesystem::current_path();
  struct Case {
    std::string argument;
    std::filesystem::path picture;
  };
  const Case cases[] = {
      {"kit picture.bmp", here / "kit picture.bmp"},
      {"pictures/front.bmp", here / "pictures" / "front.bmp"},
      {"/srv/pictures/front.bmp", "/srv/pictures/front.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const CommandLine commandLine = ParseCommandLine({c.argument});
    EXPECT_TRUE(commandLine.valid);
    EXPECT_EQ(commandLine.picture, c.picture.string());
  }
}

// Any other command line prints one line on standard error and ends before a window opens
// (under the offscreen display a window would keep the program running).
TEST(CommandLineUsage, AnythingButOnePictureNameGetsTheUsageLineAndStatus2) {
  const std::vector<QStringList> arguments = {
      {"one.bmp", "two.bmp"}, {"-h"}, {"--help", "one.bmp"}, {"-"}, {"--", "one.bmp"}, {""}, {"--version", "one.bmp"},
  };
  for (const QStringList& args : arguments) {
    SCOPED_TRACE(args.join(' ').toStdString());
    QProcess program;
    program.start(QStringLiteral(VELMORA_PROGRAM), args);
    ASSERT_TRUE(program.waitForStarted());
    if (!program.waitForFinished(10000)) {
      program.kill();
      program.waitForFinished();
      FAIL() << "the program did not end";
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), UsageExitStatus);
    EXPECT_EQ(program.readAllStandardError().toStdString(), std::string(UsageText) + "\n");
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
  }
}

struct ProgramRun {
  int status = -1;
  std::string out, err;
};

// Runs the program without a display, as on a server or in a terminal without X.
ProgramRun RunWithoutDisplay(const char* program, const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  process.setProcessEnvironment(environment);
  process.start(QString::fromUtf8(program), arguments);
  if (!process.waitForStarted() || !process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << program << " did not end";
    return {};
  }
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

// --version answers as velmora-kit's does, with the program's own name, and needs no
// display, as --help does; without one, the window is not opened and the program says why in one line and
// fails, whether or not a picture is named.
TEST(CommandLineProgram, VersionAndNoDisplay) {
  const ProgramRun kit = RunWithoutDisplay(VELMORA_KIT_PROGRAM, {"--version"});
  ASSERT_EQ(kit.status, 0);
  ASSERT_EQ(kit.out.rfind("velmora-kit ", 0), 0u) << kit.out;
  const ProgramRun version = RunWithoutDisplay(VELMORA_PROGRAM, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "velmora " + kit.out.substr(std::string("velmora-kit ").size()));
  EXPECT_EQ(version.err, "");

  // --help too: the usage line first, each line within 80 columns.
  const ProgramRun help = RunWithoutDisplay(VELMORA_PROGRAM, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind(std::string(UsageText) + "\n", 0), 0u) << help.out;
  for (const char* named : {"PICTURE.bmp", "--version", "velmora-kit"}) EXPECT_NE(help.out.find(named), std::string::npos) << named;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;

  for (const QStringList& arguments : {QStringList{}, QStringList{"picture.bmp"}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const ProgramRun run = RunWithoutDisplay(VELMORA_PROGRAM, arguments);
    EXPECT_EQ(run.status, StartFailedExitStatus);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("needs a graphical display"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("xvfb-run"), std::string::npos) << run.err;
  }
}

// The reduction lets events through between its passes; the window then refuses a dragged
// file as its disabled "&Load Picture" refuses a click, and the export goes on with its own
// picture. A drop whose drag was taken before is refused too.
TEST_F(OpenPicture, ADropWhileAnExportRunsIsRefused) {
  testsupport::WriteBytes(dir / "colours.bmp", ManyColourBmp(160, 100));
  Load(dir / "colours.bmp");
  const WorkImageState loaded = Snapshot(form->WorkImage);
  const auto kit = KitCopy();
  const auto drop = testsupport::UrlData({Local(testsupport::Fixture(Pal8))});
  ASSERT_TRUE(testsupport::DragOver(*form, *drop));
  int tries = 0;
  DispatchHook hook([&] {
    if (tries++ == 0) {
      EXPECT_FALSE(testsupport::Drop(*form, *drop).dropTaken);
      QApplication::processEvents();
    }
    EXPECT_FALSE(form->BitBtn1->Enabled());
    EXPECT_FALSE(testsupport::DragAndDrop(*form, *drop).dragTaken);
    EXPECT_EQ(Snapshot(form->WorkImage).headers, loaded.headers);
  });
  Export(kit, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Front));
  ASSERT_GE(tries, 1);
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
  EXPECT_EQ(form->OpenDialog1->FileName(), (dir / "colours.bmp").string());
  EXPECT_EQ(form->WorkImage.InfoHeader.biWidth, 160);
  ExpectSlotsShowPicture(testsupport::ReadBytes(kit), form->WorkImage, KitImageType::Front);

  // Afterwards a drop loads again.
  EXPECT_TRUE(testsupport::DragAndDrop(*form, *drop).dropTaken);
  EXPECT_EQ(form->OpenDialog1->FileName(), testsupport::Fixture(Pal8).string());
  EXPECT_EQ(form->WorkImage.InfoHeader.biWidth, 127);
}

}  // namespace
}  // namespace apptest
