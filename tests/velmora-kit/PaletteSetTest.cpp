// velmora-kit palette --set and --entry: the kit range written from a palette file or a
// picture's colour table, and nothing else of the kit.

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"

namespace kittest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Components run from 0 to 255; With narrows each to one byte, so a larger value would wrap.
struct Rgb {
  int red, green, blue;
};

// An entry takes four bytes, so entry 200 begins 800 bytes past the start of the palette. Blue
// comes first, then green and red; the fourth byte is no part of the colour.
std::size_t EntryAt(int entry) { return std::size_t(KitPaletteOffset) + 4 * std::size_t(entry); }

std::string Text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }
// Copies byte for byte, with no change of line ends, so the CR LF of a JASC palette reaches the
// file as the test spelled it.
Bytes BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The sample kit with a fourth byte of its own in every palette entry: the range write
// keeps it.
class PaletteSet : public testing::Test {
protected:
  void SetUp() override {
    before = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
    // Entry 200 carries 200 and entry 201 carries 201, so a write that cleared these bytes or
    // moved them by one entry would show when the files are compared.
    for (int i = 0; i < PaletteEntries; ++i) before[EntryAt(i) + 3] = std::uint8_t(i);
    kit = dir / "home.fsh";
    testsupport::WriteBytes(kit, before);
  }
  std::string Kit() const { return kit.string(); }
  // The kit as it was with the entries from first on given the colours.
  Bytes With(int first, const std::vector<Rgb>& colours) const {
    // Starting from the whole file makes a comparison with the result cover the header, the pixels
    // and the other entries too, not just the colours set.
    Bytes expected = before;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const std::size_t at = EntryAt(first + int(i));
      // The order turns round here: {10, 20, 30} for entry 200 is stored as 30, 20, 10, and the
      // fourth byte stays 200 as SetUp left it.
      expected[at] = std::uint8_t(colours[i].blue);
      expected[at + 1] = std::uint8_t(colours[i].green);
      expected[at + 2] = std::uint8_t(colours[i].red);
    }
    return expected;
  }
  // Has the program write the kit's present palette to a file in the given format and returns its
  // path. The kit must still hold the colours wanted when this is called. A failed run is reported
  // but does not end the test here.
  std::string Palette(const std::string& name, const std::string& format) {
    const auto file = dir / name;
    EXPECT_EQ(RunKit({"palette", "--format", format, "-o", file.string(), Kit()}).status, 0);
    return file.string();
  }

  testsupport::TempDir dir;
  std::filesystem::path kit;
  // What SetUp wrote to the kit: the base for With, the state put back between cases, and what the
  // kit must still equal after a refused or dry run.
  Bytes before;
};

std::vector<Rgb> Ramp(int count) {
  std::vector<Rgb> colours;
  // Red climbs and green falls by 4 a step while blue jumps about, so swapped channels or shifted
  // entries show. Colour 8 is 32, 223, 40 (296 less 256). At most 64 colours fit: number 63 has
  // red 252, and the next would reach 256.
  for (int i = 0; i < count; ++i) colours.push_back({4 * i, 255 - 4 * i, (i * 37) % 256});
  return colours;
}

// What palette writes and extract's pictures hold give the kit its own colours again: no
// byte changes.
TEST_F(PaletteSet, WhatPaletteAndExtractWroteLeavesTheKitByteIdentical) {
  std::vector<std::string> files = {Palette("home.gpl", "gpl"), Palette("home.pal", "pal")};
  for (const std::string format : {"bmp", "png"}) {
    const auto folder = dir / format;
    // Level 2 of the back is the 16x16 picture, which gives the file name used below. A failed
    // extract ends the test, since there would be no picture to set from.
    ASSERT_EQ(RunKit({"extract", "--format", format, "--image", "back", "--level", "2", "-o", folder.string(), Kit()})
                  .status,
              0);
    files.push_back((folder / ("back-16x16." + format)).string());
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const KitRun run = RunKit({"palette", "--set", file, Kit()});
    EXPECT_EQ(run.status, 0) << Shown(run);
    EXPECT_EQ(run.err, "");
    // The run succeeds with status 0 and says that it wrote nothing, so a set without effect can
    // be told from a real write.
    EXPECT_EQ(run.out, Kit() + ": nothing written: it already holds the kit range from " + file + " as given\n");
    EXPECT_EQ(testsupport::ReadBytes(kit), before);
  }
}

// Of 256 colours only entries 192 to 255 are taken; 64 colours are the kit range in order;
// the pixels and each entry's fourth byte stay.
TEST_F(PaletteSet, OnlyTheKitRangeChanges) {
  std::string gimp = Text(testsupport::ReadBytes(Palette("edited.gpl", "gpl")));
  // Entries 10 and 200 of the GIMP file edited: only the second is the kit's to take.
  const auto edit = [&](int entry, const std::string& colour) {
    // The newline belongs to the search: without it "entry 10" would also match the start of
    // "entry 100".
    const std::string name = (entry >= 192 ? "kit range " : "entry ") + std::to_string(entry) + "\n";
    const std::size_t end = gimp.find("\t" + name);
    // Going back from the tab to the previous newline finds the start of the line, so only the
    // numbers before the tab are replaced and the name stays.
    const std::size_t start = gimp.rfind('\n', end) + 1;
    gimp.replace(start, end - start, colour);
  };
  edit(10, "1 2 3");
  edit(200, "10 20 30");
  testsupport::WriteBytes(dir / "edited.gpl", BytesOf(gimp));

  std::string jasc = "JASC-PAL\r\n0100\r\n64\r\n";
  for (const Rgb& c : Ramp(64)) jasc += std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) + "\r\n";
  testsupport::WriteBytes(dir / "range.pal", BytesOf(jasc));

  QImage picture(8, 8, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (const Rgb& c : Ramp(64)) table << qRgb(c.red, c.green, c.blue);
  picture.setColorTable(table);
  // All pixels use index 0, so 63 of the 64 colours appear nowhere in the picture: the range has
  // to come from the colour table, not from the pixels.
  picture.fill(0);
  ASSERT_TRUE(picture.save(QString::fromStdString((dir / "range.png").string()), "png"));

  struct Case {
    std::string file;
    Bytes expected;
  };
  // In the first case the other lines still hold the kit's own colours, so entry 200 alone differs
  // and the edit to entry 10 must leave no trace. In the other two, colour 0 goes to entry 192 and
  // colour 63 to entry 255.
  const Case cases[] = {
      {(dir / "edited.gpl").string(), With(200, {{10, 20, 30}})},
      {(dir / "range.pal").string(), With(192, Ramp(64))},
      {(dir / "range.png").string(), With(192, Ramp(64))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The last two cases expect the same bytes. Without this reset the picture would meet a kit
    // that already holds its colours, and the run would report nothing written.
    testsupport::WriteBytes(kit, before);
    const KitRun run = RunKit({"palette", "--set", c.file, Kit()});
    EXPECT_EQ(run.status, 0) << Shown(run);
    EXPECT_EQ(run.out, Kit() + ": wrote the kit range from " + c.file + "\n");
    EXPECT_EQ(testsupport::ReadBytes(kit), c.expected);
  }
}

TEST_F(PaletteSet, EntriesSetSingleColours) {
  const std::string range = (dir / "range.pal").string();
  std::string jasc = "JASC-PAL\r\n0100\r\n64\r\n";
  for (const Rgb& c : Ramp(64)) jasc += std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) + "\r\n";
  testsupport::WriteBytes(range, BytesOf(jasc));
  std::vector<Rgb> rampThen = Ramp(64);
  // The range starts at entry 192, so entry 200 is colour 8 of the ramp. The single entry must win
  // over the colour the palette file gives for it.
  rampThen[200 - 192] = {0x12, 0x34, 0x56};
  Bytes twoEnds = With(255, {{1, 2, 3}});
  // #FEFDFC is stored blue first, as FC, FD, FE, which is why the bytes climb by one from 0xFC.
  for (std::size_t b = 0; b < 3; ++b) twoEnds[EntryAt(192) + b] = std::uint8_t(0xFC + b);
  struct Case {
    std::vector<std::string> options;
    std::string written;
    Bytes expected;
  };
  // The second case names 255 before 192 to pin that the message keeps the order of the options,
  // not that of the palette.
  const Case cases[] = {
      {{"--entry", "200=#ff0000"}, "kit range entry 200", With(200, {{255, 0, 0}})},
      {{"--entry", "255=#010203", "--entry", "192=#FEFDFC"}, "kit range entries 255 and 192", twoEnds},
      {{"--set", range, "--entry", "200=#123456"}, "the kit range from " + range + " and entry 200", With(192, rampThen)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    testsupport::WriteBytes(kit, before);
    // The option stands right after the command so that it can be taken out by position below,
    // leaving the same arguments for the real run.
    std::vector<std::string> args = {"palette", "--dry-run"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(Kit());
    const KitRun dry = RunKit(args);
    EXPECT_EQ(dry.status, 0) << Shown(dry);
    EXPECT_EQ(dry.out, Kit() + ": would write " + c.written + "; " + std::to_string(DifferingBytes(before, c.expected)) +
                           " bytes of the file would change\n");
    // The dry run must leave the kit alone; the real run that follows starts from these same bytes
    // without another reset.
    EXPECT_EQ(testsupport::ReadBytes(kit), before);

    args.erase(args.begin() + 1);
    const KitRun run = RunKit(args);
    EXPECT_EQ(run.status, 0) << Shown(run);
    EXPECT_EQ(run.out, Kit() + ": wrote " + c.written + "\n");
    EXPECT_EQ(testsupport::ReadBytes(kit), c.expected);
  }
}

// One palette into several kits, each on its own.
TEST_F(PaletteSet, SeveralKits) {
  const auto away = dir / "away.fsh", shortKit = dir / "short.fsh";
  testsupport::WriteBytes(away, before);
  // Cut to 100 bytes and passed between the two good kits, so the run has to carry on past a
  // refusal to reach the last one.
  testsupport::WriteBytes(shortKit, Bytes(before.begin(), before.begin() + 100));
  const KitRun run = RunKit({"palette", "--entry", "210=#0a0b0c", Kit(), shortKit.string(), away.string()});
  // One refused kit is enough for status 1, although the other two are written.
  EXPECT_EQ(run.status, 1) << Shown(run);
  EXPECT_EQ(run.out, Kit() + ": wrote kit range entry 210\n" + away.string() + ": wrote kit range entry 210\n");
  EXPECT_EQ(run.err, shortKit.string() + ": Cannot use " + shortKit.string() +
                         " as a kit file: the file is 100 bytes long, shorter than a kit file (24216 bytes).\n" +
                         "2 kits written, 1 refused\n");
  for (const auto& written : {kit, away}) EXPECT_EQ(testsupport::ReadBytes(written), With(210, {{10, 11, 12}}));
}

// A file that gives no kit range is named with why, and no kit is written.
TEST_F(PaletteSet, AFileThatGivesNoKitRangeWritesNothing) {
  const auto away = dir / "away.fsh";
  testsupport::WriteBytes(away, before);
  const auto file = [&](const std::string& name, const std::string& text) {
    testsupport::WriteBytes(dir / name, BytesOf(text));
    return (dir / name).string();
  };
  std::string sixteen = "GIMP Palette\nName: few\n";
  // Sixteen colours are neither a full palette of 256 nor a range of 64.
  for (int i = 0; i < 16; ++i) sixteen += std::to_string(i) + " 0 0\n";
  // A picture with 32 bits a pixel has no colour table to take the range from.
  QImage rgb(4, 4, QImage::Format_RGB32);
  rgb.fill(qRgb(1, 2, 3));
  ASSERT_TRUE(rgb.save(QString::fromStdString((dir / "colours.png").string()), "png"));
  const std::string pal4 = testsupport::Fixture("bmpsuite/g/pal4.bmp").string();
  const std::string missing = (dir / "missing.gpl").string(), colours = (dir / "colours.png").string();
  const std::string takes = " colours; a kit palette takes 256 (entries 192 to 255 are used) or the kit range's 64";
  // Refused by their count and their size before they are read whole: a palette of 250 MB,
  // its size set without writing it, is never split into lines.
  std::string many = "GIMP Palette\n";
  // One colour more than the 256 allowed.
  for (int i = 0; i < 257; ++i) many += "1 2 3\n";
  const std::string huge = file("huge.gpl", "GIMP Palette\n");
  std::filesystem::resize_file(huge, 250 * 1024 * 1024);
  struct Case {
    std::string file;
    std::string why;
  };
  // The bad line is number 4 because the header and name lines count too. In many.pal the header
  // claims 100000000 colours but one follows, so the refusal must rest on the claimed count.
  const Case cases[] = {
      {file("few.gpl", sixteen), "it holds 16" + takes},
      {file("bad.gpl", "GIMP Palette\nName: x\n1 2 3\nred green blue\n"), "line 4 is not a colour (red green blue, 0 to 255)"},
      {file("notes.txt", "some notes\n"),
       "it is neither a GIMP palette (\"GIMP Palette\"), a JASC palette (\"JASC-PAL\") nor a picture"},
      {pal4, "it holds 12" + takes},  // its table's own count
      {colours, "it holds colours of its own, not the values of a colour table"},
      {missing, "Cannot read " + missing + ": No such file or directory."},
      {file("many.gpl", many), "it holds more than 256" + takes},
      {file("many.pal", "JASC-PAL\r\n0100\r\n100000000\r\n1 2 3\r\n"), "it holds more than 256" + takes},
      {huge, "Cannot use " + huge + ": it is 262144000 bytes long, longer than any palette file of 256 colours (at "
             "most 1048576 bytes)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const KitRun run = RunKit({"palette", "--set", c.file, Kit(), away.string()});
    EXPECT_EQ(run.status, 1) << Shown(run);
    EXPECT_EQ(run.out, "");
    // The palette file's own fault comes first, once, then one line for each kit in the order
    // given.
    EXPECT_EQ(Lines(run.err), (std::vector<std::string>{c.file + ": " + c.why,
                                                        Kit() + ": Not written: " + c.file + " cannot be used.",
                                                        away.string() + ": Not written: " + c.file + " cannot be used."}));
    EXPECT_EQ(testsupport::ReadBytes(kit), before);
    EXPECT_EQ(testsupport::ReadBytes(away), before);
  }
}

TEST_F(PaletteSet, MistakesAreUsageErrors) {
  // Nothing is ever written at this path, so the cases that name it are mistakes by their
  // arguments alone.
  const std::string gpl = (dir / "x.gpl").string();
  // 191 and 256 lie just outside the range of 192 to 255. The rest are colours not given as six
  // hex digits, an entry or --set given twice, --set together with options for writing a palette
  // out, a dash in the kit's place, and --dry-run or --backup with nothing to set.
  const std::vector<std::string> cases[] = {
      {"palette", "--entry", "191=#ffffff", Kit()},
      {"palette", "--entry", "256=#ffffff", Kit()},
      {"palette", "--entry", "200=red", Kit()},
      {"palette", "--entry", "200=#fff", Kit()},
      {"palette", "--entry", "200=#ff0000", "--entry", "200=#00ff00", Kit()},
      {"palette", "--set", gpl, "-o", (dir / "out.gpl").string(), Kit()},
      {"palette", "--set", gpl, "--format", "pal", Kit()},
      {"palette", "--set", gpl, "--set", gpl, Kit()},
      {"palette", "--set", gpl, "-"},
      {"palette", "--dry-run", Kit()},
      {"palette", "--backup", Kit()},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    ExpectUsageError(RunKit(args), "palette");
    EXPECT_EQ(testsupport::ReadBytes(kit), before);
  }
}

}  // namespace
}  // namespace kittest
