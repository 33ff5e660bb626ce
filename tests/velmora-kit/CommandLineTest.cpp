// The command line itself: help and version, and every way of getting it wrong, which ends
// with status 2 and the usage on standard error before any file is touched.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"

namespace kittest {
namespace {

// A help text that was asked for counts as a success: status 0, the text on standard output and
// nothing on standard error. A usage error shows its usage on standard error instead, so the empty
// error output matters as much as the text.
TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;  // its start
  };
  const Case cases[] = {
      {{"--help"}, "usage: velmora-kit <command>"},
      {{"-h"}, "usage: velmora-kit <command>"},
      {{"help"}, "usage: velmora-kit <command>"},
      {{"--version"}, "velmora-kit "},
      {{"info", "--help"}, "usage: velmora-kit info "},
      {{"extract", "-h"}, "usage: velmora-kit extract "},
      {{"palette", "--help"}, "usage: velmora-kit palette "},
      {{"show", "--help"}, "usage: velmora-kit show "},
      {{"export", "--help"}, "usage: velmora-kit export "},
      {{"import", "--help"}, "usage: velmora-kit import "},
  };
  for (const Case& c : cases) {
    // The first argument is read without a check, so a case added here needs at least one.
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const KitRun run = RunKit(c.args);
    EXPECT_EQ(run.status, 0) << Shown(run);
    EXPECT_EQ(run.err, "");
    // Only the start is compared, which leaves the rest of the help and the version number free to
    // change. For --version the expected text is 12 characters long, so the first 12 characters of
    // the output are taken. Output shorter than that is taken whole and fails as a plain mismatch.
    EXPECT_EQ(run.out.substr(0, c.firstLine.size()), c.firstLine) << Shown(run);
  }
}

// All cases run against one folder that is set up once. Each must leave it as it was found,
// because the next is compared with the same bytes and the same list of paths.
TEST(CommandLine, MistakesAreUsageErrorsAndTouchNothing) {
  testsupport::TempDir dir;
  const std::string kit = dir.Copy(SampleKit, "kit.fsh").string();
  const std::string picture = dir.Copy("bmpsuite/g/pal8.bmp", "picture.bmp").string();
  // Nothing creates this path, nor the names made from it by adding an ending. A command that made
  // its output before refusing its arguments would therefore add an entry to the folder.
  const std::string out = (dir / "out").string();
  // A second folder allows two different paths that both end in kit.fsh, so that case fails on the
  // shared name and not on a repeated path.
  std::filesystem::create_directory(dir / "other");
  const std::string otherKit = dir.Copy(SampleKit, "other/kit.fsh").string();
  const auto before = testsupport::ReadBytes(kit);
  // The list has to be taken after the last file of the setup, or the setup's own files would look
  // like something a command had made.
  const auto files = FilesIn(dir.Path());

  struct Case {
    const char* what;
    std::string command;  // the one whose usage is shown; empty for the program's
    std::vector<std::string> args;
  };
  // Each entry expects a usage error even where the files would give trouble later. The cases of
  // two kits with -o - pass a bitmap as the second kit, and the complaint must still be about the
  // arguments. Levels count from 0 and the front has three, so --level 3 is the first one past the
  // end.
  const Case cases[] = {
      {"no command", "", {}},
      {"an unknown command", "", {"unpack", kit}},
      {"an option in place of the command", "", {"--json", kit}},

      {"info without a kit", "info", {"info"}},
      {"info with an unknown option", "info", {"info", "--xml", kit}},

      {"extract without a kit", "extract", {"extract", "-o", out}},
      {"extract of the same kit twice", "extract", {"extract", "-o", out, kit, kit}},
      {"extract of two kits of the same name", "extract", {"extract", "-o", out, kit, otherKit}},
      {"extract -o - without --image and --level", "extract", {"extract", "-o", "-", kit}},
      {"extract -o - of two kits", "extract", {"extract", "--image", "front", "--level", "0", "-o", "-", kit, picture}},
      {"extract of standard input beside a kit", "extract", {"extract", "-o", out, "-", kit}},
      {"extract in an unknown format", "extract", {"extract", "--format", "gif", "-o", out, kit}},
      {"extract of an unknown image", "extract", {"extract", "--image", "shorts", "-o", out, kit}},
      {"extract of a level past the last", "extract", {"extract", "--level", "3", "-o", out, kit}},
      {"extract with the format twice", "extract", {"extract", "--format", "bmp", "--format", "png", "-o", out, kit}},
      {"extract with -o and no folder", "extract", {"extract", kit, "-o"}},
      {"extract with an unknown option", "extract", {"extract", "--zoom", "2", "-o", out, kit}},

      {"palette without a kit", "palette", {"palette"}},
      {"palette into a file of no known kind", "palette", {"palette", "-o", out + ".txt", kit}},
      {"palette of the same kit twice", "palette", {"palette", kit, kit}},
      {"palette whose --format and name disagree", "palette", {"palette", "--format", "gpl", "-o", out + ".pal", kit}},
      {"palette in an unknown format", "palette", {"palette", "--format", "act", kit}},
      {"palette with an unknown option", "palette", {"palette", "--json", kit}},

      {"show without -o", "show", {"show", kit}},
      {"show without a kit", "show", {"show", "-o", out + ".png"}},
      {"show at zoom 0", "show", {"show", "--zoom", "0", "-o", out + ".png", kit}},
      {"show at zoom 17", "show", {"show", "--zoom", "17", "-o", out + ".png", kit}},
      {"show at a zoom that is no number", "show", {"show", "--zoom", "two", "-o", out + ".png", kit}},
      {"show with an unknown option", "show", {"show", "--format", "png", "-o", out + ".png", kit}},
      {"show into a picture of no known kind", "show", {"show", "-o", out + ".sheet", kit}},
      {"show -o - of two kits", "show", {"show", "-o", "-", kit, picture}},

      {"export without a picture", "export", {"export", kit}},
      {"export without a kit", "export", {"export", "--front", picture}},
      {"export with --front and no picture", "export", {"export", kit, "--front"}},
      {"export with an unknown option", "export", {"export", "--sleeves", picture, kit}},
      {"export with an unknown palette source", "export", {"export", "--front", picture, "--palette", "shirt", kit}},
      {"export with --palette front and no front", "export", {"export", "--back", picture, "--palette", "front", kit}},
      {"export with two fronts", "export", {"export", "--front", picture, "--front", picture, kit}},
      {"export with two palette sources", "export",
       {"export", "--front", picture, "--palette", "kit", "--palette", "front", kit}},
      {"export into standard input", "export", {"export", "--front", picture, "-"}},
      {"export with an unknown backup style", "export", {"export", "--front", picture, "--backup=daily", kit}},
      {"export with two backup styles", "export",
       {"export", "--front", picture, "--backup=simple", "--backup=numbered", kit}},
      {"info quiet and verbose at once", "info", {"info", "-q", "-v", kit}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectUsageError(RunKit(c.args), c.command);
    // A kit rewritten in place leaves the list of paths unchanged, so its bytes are compared as
    // well.
    EXPECT_EQ(testsupport::ReadBytes(kit), before);
    EXPECT_EQ(FilesIn(dir.Path()), files);
  }
}

// Qt's parser names an unknown option without its dashes; the message names it as typed,
// and a near one when there is one.
TEST(CommandLine, UnknownOptionsAndCommandsAreNamedAsTyped) {
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  // The files named here are not created, since the option or command has to be refused before
  // they matter. A value after an equals sign is no part of the name: --zom=2 is reported as
  // '--zom'. A suggestion is expected for a slip such as a missing or swapped letter, and none for
  // --xml or unpack, which resemble nothing on offer.
  const Case cases[] = {
      {{"info", "-x", "kit.fsh"}, "velmora-kit info: unknown option '-x'"},
      {{"info", "--xml", "kit.fsh"}, "velmora-kit info: unknown option '--xml'"},
      {{"info", "--jsn", "kit.fsh"}, "velmora-kit info: unknown option '--jsn'; did you mean --json?"},
      {{"show", "--zom=2", "-o", "s.png", "kit.fsh"}, "velmora-kit show: unknown option '--zom'; did you mean --zoom?"},
      {{"export", "--frnot", "p.bmp", "kit.fsh"}, "velmora-kit export: unknown option '--frnot'; did you mean --front?"},
      {{"import", "--bakup=numbered", "p.bmp", "kit.fsh"},
       "velmora-kit import: unknown option '--bakup'; did you mean --backup?"},
      {{"extract", "--verbos", "kit.fsh"}, "velmora-kit extract: unknown option '--verbos'; did you mean --verbose?"},
      {{"inof", "kit.fsh"}, "velmora-kit: 'inof' is not a command. Did you mean 'info'? See 'velmora-kit --help'."},
      {{"exprot"}, "velmora-kit: 'exprot' is not a command. Did you mean 'export'? See 'velmora-kit --help'."},
      {{"unpack"}, "velmora-kit: 'unpack' is not a command. See 'velmora-kit --help'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const KitRun run = RunKit(c.args);
    // The colon straight after the program's name marks a mistake in the command itself, so the
    // program's usage is expected, as for inof. With "velmora-kit info: " the command was
    // understood, and its own usage is expected.
    ExpectUsageError(run, c.firstLine.starts_with("velmora-kit: ") ? "" : c.args[0]);
    EXPECT_EQ(Lines(run.err).at(0), c.firstLine);
  }
}

// Every help fits a terminal of 80 columns, and every command's lists the options that
// every command takes.
TEST(CommandLine, EveryHelpFitsInEightyColumns) {
  // The last two entries are mistakes, not requests for help, so that the usage shown with an
  // error is measured too.
  const std::vector<std::vector<std::string>> helps = {{"--help"},          {"info", "--help"},   {"extract", "--help"},
                                                       {"palette", "--help"}, {"show", "--help"}, {"export", "--help"},
                                                       {"export"},          {"unpack"}};
  for (const auto& args : helps) {
    SCOPED_TRACE(testing::PrintToString(args));
    const KitRun run = RunKit(args);
    // Both outputs are joined because help and usage errors arrive on different ones. The length
    // is in bytes, so a character outside ASCII would count as more than one column.
    for (const std::string& line : Lines(run.out + run.err)) EXPECT_LE(line.size(), 80u) << line;
    // Two arguments mean a command with --help. The program's own help and the two mistakes have
    // one argument each and are not searched for these options.
    if (args.size() == 2) {
      // The indent and the space at the end tie the match to an entry in the option list; the name
      // appearing within a sentence or as the start of a longer option does not count.
      for (const char* option : {"    -q, --quiet ", "    -v, --verbose ", "    -h, --help "})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
  }
}

}  // namespace
}  // namespace kittest
