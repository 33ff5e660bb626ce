// velmora-kit export's refusals, in the window's own words, and what --dry-run and --force
// change; a refused kit or picture leaves every file as it was and the other kits are done.

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"
#include "tests/velmora-kit/WindowSide.h"

namespace kittest {
namespace {

using ExportRefusal = CliAndWindow;
using ExportOptions = CliAndWindow;

// Gives the line a kit gets when a picture was refused. It carries no line end: callers that
// compare whole standard error add one, those that compare split lines use it as it is.
std::string NotExported(const std::filesystem::path& kit, const std::filesystem::path& picture) {
  return kit.string() + ": Not exported: " + picture.string() + " cannot be used.";
}

// A kit that fails one of the four checks: the window's message, after the file's name.
TEST_F(ExportRefusal, KitsThatFailTheChecksAreRefusedInTheWindowsWords) {
  const auto sample = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  // The path is made inside the loop, not in the table, so that make can build its file in the
  // temporary folder belonging to that one case. The lambdas that need the sample hold it by
  // reference, so it has to outlive the table.
  struct Case {
    const char* what;
    std::function<std::filesystem::path(const testsupport::TempDir&)> make;
  };
  const Case cases[] = {
      {"missing", [](const auto& d) { return d / "missing.fsh"; }},
      {"a folder",
       [](const auto& d) {
         std::filesystem::create_directory(d / "folder.fsh");
         return d / "folder.fsh";
       }},
      {"empty",
       [](const auto& d) {
         testsupport::WriteBytes(d / "empty.fsh", {});
         return d / "empty.fsh";
       }},
      {"one byte short",
       [&](const auto& d) {
         testsupport::WriteBytes(d / "short.fsh", {sample.begin(), sample.end() - 1});
         return d / "short.fsh";
       }},
      {"another signature",
       [&](const auto& d) {
         std::vector<std::uint8_t> bytes = sample;
         // Just the second byte changes and the length stays the sample's, so the refusal can't
         // come from the length checks.
         bytes[1] = 'X';
         testsupport::WriteBytes(d / "other.fsh", bytes);
         return d / "other.fsh";
       }},
      {"longer than any kit file",
       [&](const auto& d) {
         testsupport::WriteBytes(d / "long.fsh", sample);
         // Growing the file keeps the sample's bytes at its start, so the signature still holds
         // and one byte beyond KitFileMaxSize is the sole difference.
         std::filesystem::resize_file(d / "long.fsh", std::uintmax_t(KitFileMaxSize) + 1);
         return d / "long.fsh";
       }},
      {"not open for writing", [](const auto&) { return std::filesystem::path("/sys/devices/system/cpu/online"); }},
  };
  // The window gets its picture once, before the loop; from then on each case differs in the kit
  // alone.
  Load(testsupport::Fixture("bmpsuite/g/pal8.bmp"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir folder;
    const auto kit = c.make(folder);
    if (std::string(c.what) == "not open for writing") {
      // Mode r+ neither creates nor empties the file, so the probe itself changes nothing. If it
      // opens, as it may for a privileged user, or if the path does not exist on this system, the
      // refusal can't be provoked and the case is skipped.
      std::FILE* probe = std::fopen(kit.c_str(), "r+");
      if (probe) std::fclose(probe);
      if (probe || !std::filesystem::exists(kit)) continue;  // this user may write it
    }
    // False for the missing file and for the folder, which have no bytes to read; for those the
    // listing of the folder is the check that nothing changed.
    const bool isFile = std::filesystem::is_regular_file(kit);
    const auto before = isFile ? testsupport::ReadBytes(kit) : std::vector<std::uint8_t>{};
    // The bytes and the listing are taken before the window tries its export, so the comparisons
    // further down would show a change made by either side.
    const auto files = FilesIn(folder.Path());
    const std::vector<std::string> window = WindowExportMessages(kit, PaletteSource::ExistingFshPalette);
    ASSERT_EQ(window.size(), 1u);

    // The window is asked once, with the kit's palette, and its message is expected for both
    // palette sources: where the colours come from must not alter how a bad kit is refused.
    for (const char* palette : {"kit", "front"}) {
      const KitRun run = RunKit({"export", "--front", Good("pal8.bmp").string(), "--palette", palette, kit.string()});
      EXPECT_EQ(run.status, 1) << Shown(run);
      EXPECT_EQ(run.out, "");
      // The whole of standard error is compared, so a single refused kit gets its one line with
      // neither a hint nor a summary after it.
      EXPECT_EQ(run.err, kit.string() + ": " + window[0] + "\n");
      EXPECT_EQ(FilesIn(folder.Path()), files);
      if (isFile) {
        EXPECT_EQ(testsupport::ReadBytes(kit), before);
      }
    }
  }
}

// Every picture the window does not take as its working picture is refused with what the
// window says on loading it; one that it takes is exported as the window exports it.
TEST_F(ExportRefusal, PicturesAreRefusedOrTakenAsTheWindowLoadsThem) {
  std::vector<std::filesystem::path> pictures;
  for (const char* name : {"pal8rle.bmp", "pal8os2.bmp", "pal4.bmp", "pal4rle.bmp", "pal1.bmp", "rgb16.bmp",
                           "rgb24.bmp", "rgb32bf.bmp"})
    pictures.push_back(Good(name));
  // Whatever the folder holds is added, so the number of pictures is not fixed here; the count at
  // the end of the test is a lower bound for that reason.
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::Fixture("bmpsuite/b")))
    pictures.push_back(entry.path());
  testsupport::TempDir other;
  pictures.push_back(other / "missing.bmp");
  std::filesystem::create_directory(other / "folder.bmp");
  pictures.push_back(other / "folder.bmp");
  QImage png(8, 8, QImage::Format_RGB32);
  png.fill(qRgb(10, 200, 30));
  ASSERT_TRUE(png.save(QString::fromStdString((other / "picture.png").string()), "png"));
  pictures.push_back(other / "picture.png");
  // The text starts with B and M, the two bytes that open a BMP, so looking at those alone would
  // take it for a picture. At 11 bytes it is too short even for the 14-byte file header.
  testsupport::WriteBytes(other / "text.bmp", {'B', 'M', 'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
  pictures.push_back(other / "text.bmp");

  int refused = 0;
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.filename().string());
    // Set by WindowLoadMessages and decides which half of the loop body applies. Having messages
    // is not the same as being refused: a picture can be taken and still be complained about.
    bool held = false;
    const std::vector<std::string> said = WindowLoadMessages(picture, held);
    const auto kit = KitCopy(picture.filename().string() + ".fsh");
    const auto before = testsupport::ReadBytes(kit);
    // Listed after the kit copy is made, so the copy belongs to the expected files and anything
    // the export leaves beside it shows up.
    const auto files = FilesIn(dir.Path());
    const KitRun run = RunKit({"export", "--front", picture.string(), kit.string()});

    std::string expected;
    // The pieces are joined without a separator, so CommandLineWords has to supply the line ends
    // itself.
    for (const std::string& text : said) expected += CommandLineWords(text, picture);
    if (!held) {
      ++refused;
      // A refusal without a word would otherwise pass, since the expected text would then be just
      // the line for the kit.
      ASSERT_FALSE(said.empty());
      expected += NotExported(kit, picture) + "\n";
      EXPECT_EQ(run.status, 1) << Shown(run);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, expected);
      EXPECT_EQ(testsupport::ReadBytes(kit), before);
      EXPECT_EQ(FilesIn(dir.Path()), files);
    } else {
      EXPECT_EQ(run.err, expected);
      // A picture taken with a message gives status 1 although the kit is written, as the
      // comparison with the window's kit shows. Scripts that read the status can't take 1 to mean
      // that nothing was exported.
      EXPECT_EQ(run.status, said.empty() ? 0 : 1) << Shown(run);
      const auto windowKit = KitCopy(picture.filename().string() + ".window.fsh");
      // This exports the picture that WindowLoadMessages left in the window earlier in the same
      // pass, so no other picture may be loaded in between. It goes into a second copy, since the
      // first already holds the command's result.
      Export(windowKit, PaletteSource::ExistingFshPalette, static_cast<int>(KitImageType::Front));
      EXPECT_EQ(testsupport::ReadBytes(kit), testsupport::ReadBytes(windowKit));
    }
  }
  // Twelve is the eight pictures named in the list plus the four made here: missing.bmp,
  // folder.bmp, picture.png and text.bmp. Refusals from bmpsuite/b may come on top. Without this
  // bound the test could pass with hardly any refusal tried.
  EXPECT_GE(refused, 8 + 4);  // the other depths, run-length pictures and no pictures at all
}

// The directory is read only to warn: with --force the export is the window's own.
// What a new user meets first: each refusal says what to do on the command line.
TEST_F(ExportRefusal, PicturesOfOtherKindsSayWhatToDo) {
  QImage drawn(12, 8, QImage::Format_RGB32);
  // One flat colour, which is why the conversion at the end of the test can be expected to report
  // exactly 1 colour.
  drawn.fill(qRgb(200, 30, 60));
  ASSERT_TRUE(drawn.save(QString::fromStdString((dir / "p.png").string()), "png"));
  ASSERT_TRUE(drawn.save(QString::fromStdString((dir / "p.jpg").string()), "jpeg"));
  const auto pal8 = testsupport::ReadBytes(Good("pal8.bmp"));
  std::vector<std::uint8_t> cut(pal8.begin(), pal8.begin() + 5000);
  testsupport::WriteBytes(dir / "cut.bmp", cut);
  // Bytes 2 to 5 of a BMP hold the file's length. Once they say 5000 the header agrees with the
  // file, so the damage has to be found from the pixel data that is missing; cut.bmp, written
  // before this, still states the full length.
  PutLittle(cut, 2, 4, std::uint32_t(cut.size()));  // the file's size field mended
  testsupport::WriteBytes(dir / "cut-mended.bmp", cut);
  const std::string notBmp = "Bitmap image is not valid", notEightBit = "Only 8 bit images.May not work properly";
  const std::string convertIt = " is not a BMP picture; give --convert to take it";
  const std::string saveIt = " as an 8-bit uncompressed BMP, or give --convert";
  // An empty hint changes two checks: two lines are expected instead of three, and said is then
  // compared as a start, because the damage message goes on with details in brackets that are not
  // fixed here.
  struct Case {
    std::filesystem::path picture;
    std::string said;  // its start, after the picture's name
    std::string hint;  // the hint line, or empty
  };
  // Three kinds of refusal: files that are not BMP, BMP files cut short, and whole BMP files of
  // another depth or compression. The first and the last can be helped by --convert and get a
  // hint; a damaged file gets none.
  const Case cases[] = {
      {dir / "p.png", notBmp, "hint: " + (dir / "p.png").string() + convertIt},
      {dir / "p.jpg", notBmp, "hint: " + (dir / "p.jpg").string() + convertIt},
      {dir / "cut.bmp", "Cannot load " + (dir / "cut.bmp").string() + ": the file is damaged (", ""},
      {dir / "cut-mended.bmp", "Cannot load " + (dir / "cut-mended.bmp").string() + ": the file is damaged (", ""},
      {Good("pal4.bmp"), notEightBit, "hint: save " + Good("pal4.bmp").string() + saveIt},
      {Good("pal8rle.bmp"), notEightBit, "hint: save " + Good("pal8rle.bmp").string() + saveIt},
      {Good("rgb24.bmp"), notEightBit, "hint: save " + Good("rgb24.bmp").string() + saveIt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture.filename().string());
    const auto kit = KitCopy("kit-" + c.picture.filename().string() + ".fsh");
    const KitRun run = RunKit({"export", "--front", c.picture.string(), kit.string()});
    EXPECT_EQ(run.status, 1) << Shown(run);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), c.hint.empty() ? 2u : 3u) << Shown(run);
    EXPECT_TRUE(lines[0].starts_with(c.picture.string() + ": " + c.said)) << lines[0];
    if (!c.hint.empty()) {
      // With a hint, said is the whole message, so this is stricter than the check of the start
      // above.
      EXPECT_EQ(lines[0], c.picture.string() + ": " + c.said);
      EXPECT_EQ(lines[1], c.hint);
    }
    // -q keeps the refusals and drops the hint.
    const KitRun quiet = RunKit({"export", "-q", "--front", c.picture.string(), kit.string()});
    // The first and the last line are the picture's refusal and the kit's, so the same expectation
    // serves both cases: of three lines the middle one, the hint, goes; of two lines both stay.
    EXPECT_EQ(Lines(quiet.err), (std::vector<std::string>{lines[0], lines.back()}));
  }

  // --convert takes the PNG, and says what it made of it.
  const auto kit = KitCopy("converted.fsh");
  const KitRun converted = RunKit({"export", "--convert", "--front", (dir / "p.png").string(), kit.string()});
  EXPECT_EQ(converted.status, 0) << Shown(converted);
  // The note about the conversion belongs to standard output, before the kit's line, and does not
  // affect the status.
  EXPECT_EQ(converted.out, (dir / "p.png").string() + ": converted to 8-bit, 1 colour\n" + kit.string() +
                               ": wrote front (3 levels)\n");
}

// An export that would change no byte of the kit writes nothing and says that the kit was
// already so, as --dry-run counts it.
TEST_F(ExportOptions, AKitThatAlreadyHoldsTheExportIsNotWritten) {
  const auto kit = KitCopy("again.fsh");
  const std::string front = Good("pal8.bmp").string();
  ASSERT_EQ(RunKit({"export", "--front", front, kit.string()}).status, 0);
  const auto written = testsupport::ReadBytes(kit);
  // Writing the same bytes again would leave the contents equal, so the time of the last write is
  // what tells an untouched file from a rewritten one. It is taken after the first export, which
  // does write.
  const auto stamp = std::filesystem::last_write_time(kit);
  const KitRun dry = RunKit({"export", "--dry-run", "--front", front, kit.string()});
  // The dry run has no special wording for an unchanged kit; its count of 0 is what corresponds to
  // the real export's "nothing written".
  EXPECT_EQ(dry.out, kit.string() + ": would write front (3 levels); 0 bytes of the file would change\n");
  const KitRun again = RunKit({"export", "--front", front, kit.string()});
  EXPECT_EQ(again.status, 0) << Shown(again);
  EXPECT_EQ(again.out, kit.string() + ": nothing written: it already holds front (3 levels) as given\n");
  EXPECT_EQ(testsupport::ReadBytes(kit), written);
  EXPECT_EQ(std::filesystem::last_write_time(kit), stamp) << "the kit was written";
}

// A directory that disagrees with the fixed layout stops the real and the dry export alike. With
// --force the kit must come out as it does from the window once its question has been put.
TEST_F(ExportOptions, AMisplacedDirectoryIsRefusedUnlessForced) {
  std::vector<std::uint8_t> bytes = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  // The directory starts at byte 16 with 8 bytes an entry, so entry 1 starts at 24 and its offset
  // field at 16 + 8 + 4 = 28. The field now says 11552, 8 bytes past the 11544 of the fixed
  // layout, while the image data itself stays where it was.
  PutLittle(bytes, 16 + 8 * 1 + 4, 4, 11544 + 8);  // the back's entry
  const auto kit = dir / "moved.fsh";
  const auto windowKit = dir / "moved-window.fsh";
  testsupport::WriteBytes(kit, bytes);
  testsupport::WriteBytes(windowKit, bytes);
  const std::string front = Good("pal8.bmp").string();

  for (const bool dryRun : {false, true}) {
    std::vector<std::string> args = {"export", "--front", front, kit.string()};
    if (dryRun) args.push_back("--dry-run");
    const KitRun refused = RunKit(args);
    EXPECT_EQ(refused.status, 1) << Shown(refused);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, kit.string() +
                               ": Not exported: the file's directory does not put back-64x64 where the fixed layout "
                               "expects it (see velmora-kit info); give --force to export into it all the same.\n");
    // The kit must still hold the altered bytes here: the forced export below starts from them, as
    // the window's copy does, or the two results could not be compared.
    EXPECT_EQ(testsupport::ReadBytes(kit), bytes);
  }

  const KitRun forced = RunKit({"export", "--force", "--front", front, "--palette", "front", kit.string()});
  EXPECT_EQ(forced.status, 0) << Shown(forced);
  // The front's own colours bring a note about the images left in the kit; with that filtered out
  // nothing may remain, so a forced export does not repeat the complaint about the directory.
  EXPECT_EQ(WithoutRecolourNotes(forced.err), "");
  // The window asks, as --force answers.
  Load(Good("pal8.bmp"));
  // BmpPalette matches the --palette front of the forced command; with the kit's palette the two
  // files would not be comparable.
  Export(windowKit, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Front));
  ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
  EXPECT_EQ(boxes.shown[0].text, windowKit.string() +
                                     ": the file's directory does not put back-64x64 where the fixed layout expects "
                                     "it. It may not be a kit file. Write into it all the same?");
  EXPECT_EQ(testsupport::ReadBytes(kit), testsupport::ReadBytes(windowKit));
  // Two kits that were both left alone would also be equal, so this makes sure that the export
  // took place.
  EXPECT_NE(testsupport::ReadBytes(kit), bytes);
}

// --dry-run writes nothing anywhere and tells how many bytes the real export then changes.
TEST_F(ExportOptions, DryRunWritesNothingAndCountsTheBytesThatChange) {
  testsupport::WriteBytes(dir / "colours.bmp", apptest::ManyColourBmp(90, 70));
  QImage png(30, 20, QImage::Format_RGB32);
  // At most 8 * 29 = 232 and 12 * 19 = 228, so the channels stay within 0 to 255. Red differs for
  // each column and green for each row, which makes 600 colours, more than the 256 an 8-bit
  // picture can hold.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) png.setPixel(x, y, qRgb(8 * x, 12 * y, 255 - 8 * x));
  ASSERT_TRUE(png.save(QString::fromStdString((dir / "picture.png").string()), "png"));
  // The name in what also becomes the kit's file name, and one name is compared further down to
  // pick out the converting case, so renaming that case means changing the comparison too. The
  // text in written serves both the dry and the real run.
  struct Case {
    const char* what;
    std::vector<std::string> options;
    const char* written;
  };
  const Case cases[] = {
      {"the front in the kit's colours", {"--front", Good("pal8.bmp").string()}, "front (3 levels)"},
      {"three pictures, the back's colours first",
       {"--front", Good("pal8.bmp").string(), "--back", Good("pal8gs.bmp").string(), "--sleeve",
        Good("pal8w126.bmp").string(), "--palette", "back"},
       "palette and back (3 levels), front (3 levels), sleeve (3 levels)"},
      {"the sleeve in its own colours",
       {"--sleeve", (dir / "colours.bmp").string(), "--palette", "sleeve"},
       "palette and sleeve (3 levels)"},
      {"a converted picture", {"--convert", "--back", (dir / "picture.png").string()}, "back (3 levels)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto kit = KitCopy(std::string(c.what) + ".fsh");
    const auto before = testsupport::ReadBytes(kit);
    const auto files = FilesIn(dir.Path());
    std::vector<std::string> args = {"export", "--dry-run"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(kit.string());

    KitRun dry = RunKit(args);
    ASSERT_EQ(dry.status, 0) << Shown(dry);
    // A converted picture is said to be so first, with the colours its levels use.
    const bool converts = std::string(c.what) == "a converted picture";
    std::string converted;
    if (converts) {
      // Takes the first line with its line end. Without a line end in the output, find gives npos,
      // adding 1 wraps to 0, and the empty piece then fails the pattern below.
      converted = dry.out.substr(0, dry.out.find('\n') + 1);
      ASSERT_TRUE(std::regex_match(converted, std::regex(".*picture\\.png: converted to 8-bit, [0-9]+ colours\n")))
          << Shown(dry);
      dry.out.erase(0, converted.size());
    }
    EXPECT_EQ(WithoutRecolourNotes(dry.err), "");
    std::smatch match;
    // The path goes into a pattern, so its special characters are escaped first: the replacement
    // puts a backslash before the matched character, turning ".fsh" into "\.fsh". Otherwise a dot
    // in the path would match any character.
    const std::regex line(std::regex_replace(kit.string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                          ": would write (.*); ([0-9]+) bytes of the file would change\n");
    // The match keeps iterators into dry.out, so that string must not change from here until the
    // count is compared at the end of the loop; the conversion line is removed before this for the
    // same reason.
    ASSERT_TRUE(std::regex_match(dry.out, match, line)) << Shown(dry);
    EXPECT_EQ(match[1].str(), c.written);
    EXPECT_EQ(testsupport::ReadBytes(kit), before);
    EXPECT_EQ(FilesIn(dir.Path()), files);

    // Drops --dry-run, which has to stand at index 1 for this, so that the real run is the same
    // command on the same, still untouched kit.
    args.erase(args.begin() + 1);
    const KitRun real = RunKit(args);
    ASSERT_EQ(real.status, 0) << Shown(real);
    EXPECT_EQ(real.out, (converts ? converted : "") + kit.string() + ": wrote " + c.written + "\n");
    const std::size_t changed = DifferingBytes(before, testsupport::ReadBytes(kit));
    // A count of 0 on both sides would agree as well, so each case has to change something.
    EXPECT_GT(changed, 0u);
    EXPECT_EQ(std::to_string(changed), match[2].str());
  }

  // Over several kits, one refused: still nothing written.
  const auto kit = KitCopy("several.fsh");
  const auto before = testsupport::ReadBytes(kit);
  // The same kit is given twice around a missing one. It is reported and counted twice, and the
  // refusal in the middle does not keep the later kit from being checked.
  const KitRun run = RunKit({"export", "--dry-run", "--front", Good("pal8.bmp").string(), kit.string(),
                          (dir / "missing.fsh").string(), kit.string()});
  EXPECT_EQ(run.status, 1) << Shown(run);
  EXPECT_EQ(Lines(run.out).size(), 2u) << Shown(run);
  ASSERT_EQ(Lines(run.err).size(), 2u) << Shown(run);
  EXPECT_EQ(Lines(run.err)[1], "2 kits checked (nothing written), 1 refused");
  EXPECT_EQ(testsupport::ReadBytes(kit), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.fsh"));
}

// Each kit is done on its own, from the pictures loaded afresh, as the window would do it
// into that kit alone; refused ones are named and left, and the status tells of them.
TEST_F(ExportOptions, SeveralKitsWithSomeRefused) {
  const auto sample = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  std::vector<std::uint8_t> reversed = sample;  // another kit range: the cube backwards
  // Entries 192 to 255 are mirrored: 192 takes the sample's 255, and 255 takes its 192. The four
  // bytes within an entry keep their order. Reading from sample, not from reversed, keeps the
  // second half from copying entries already replaced.
  for (int k = 0; k < 64; ++k)
    for (int b = 0; b < 4; ++b)
      reversed[std::size_t(KitPaletteOffset) + 4 * std::size_t(192 + k) + std::size_t(b)] =
          sample[std::size_t(KitPaletteOffset) + 4 * std::size_t(255 - k) + std::size_t(b)];
  const auto first = KitCopy("first.fsh");
  const auto second = dir / "second.fsh";
  const auto shortKit = dir / "short.fsh";
  const auto missing = dir / "missing.fsh";
  testsupport::WriteBytes(second, reversed);
  testsupport::WriteBytes(shortKit, {sample.begin(), sample.begin() + 100});

  // A refused kit stands between the two good ones and another at the end, so going on after a
  // refusal is tested as well as the order of the lines.
  const KitRun run = RunKit({"export", "--front", Good("pal8.bmp").string(), "--back", Good("pal8gs.bmp").string(),
                          "--palette", "front", first.string(), missing.string(), second.string(),
                          shortKit.string()});
  EXPECT_EQ(run.status, 1) << Shown(run);
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{first.string() + ": wrote palette and front (3 levels), back (3 levels)",
                                                     second.string() + ": wrote palette and front (3 levels), back (3 levels)"}));
  EXPECT_EQ(Lines(WithoutRecolourNotes(run.err)),
            (std::vector<std::string>{
                missing.string() + ": Cannot use " + missing.string() + " as a kit file: the file does not exist.",
                shortKit.string() + ": Cannot use " + shortKit.string() +
                    " as a kit file: the file is 100 bytes long, shorter than a kit file (24216 bytes).",
                "2 kits exported, 2 refused"}));
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(testsupport::ReadBytes(shortKit).size(), 100u);

  // The order matters: the front goes first and puts its colours into the kit, and the back is
  // then fitted to the palette it finds there. Turned round, the back would be fitted to the kit's
  // old colours.
  const std::vector<WindowStep> steps = {{Good("pal8.bmp"), PaletteSource::BmpPalette, KitImageType::Front},
                                         {Good("pal8gs.bmp"), PaletteSource::ExistingFshPalette, KitImageType::Back}};
  const auto firstWindow = KitCopy("first-window.fsh");
  const auto secondWindow = dir / "second-window.fsh";
  // The two kits start from different palettes, so colours carried over from the first export into
  // the second could show up as a difference from the window's kit.
  testsupport::WriteBytes(secondWindow, reversed);
  ExportInWindow(firstWindow, steps);
  ExportInWindow(secondWindow, steps);
  EXPECT_EQ(testsupport::ReadBytes(first), testsupport::ReadBytes(firstWindow));
  EXPECT_EQ(testsupport::ReadBytes(second), testsupport::ReadBytes(secondWindow));

  // A picture refused: every kit is refused with it, and none is written.
  const auto third = KitCopy("third.fsh");
  // The front is good, yet the refused back keeps it from being written too. The picture is
  // complained about once for both kits, and the missing kit is given its own reason rather than
  // the picture's.
  const KitRun picture = RunKit({"export", "--front", Good("pal8.bmp").string(), "--back", Good("rgb24.bmp").string(),
                              third.string(), missing.string()});
  EXPECT_EQ(picture.status, 1) << Shown(picture);
  EXPECT_EQ(picture.out, "");
  EXPECT_EQ(Lines(picture.err),
            (std::vector<std::string>{
                Good("rgb24.bmp").string() + ": Only 8 bit images.May not work properly",
                "hint: save " + Good("rgb24.bmp").string() + " as an 8-bit uncompressed BMP, or give --convert",
                NotExported(third, Good("rgb24.bmp")),
                missing.string() + ": Cannot use " + missing.string() + " as a kit file: the file does not exist.",
                "0 kits exported, 2 refused"}));
  EXPECT_EQ(testsupport::ReadBytes(third), sample);
}

// A picture's own colours change the kit palette, and so the look of every image whose
// pixels use the kit range: export names those it leaves, in one line on standard error.
TEST_F(ExportOptions, SaysWhichImagesAnOwnPaletteRecoloursThatItLeaves) {
  const std::string front = Good("pal8.bmp").string(), back = Good("pal8gs.bmp").string();
  const std::string sleeve = Good("pal8w126.bmp").string();
  auto sample = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  auto belowRange = sample;  // the back's and the sleeve's pixels all below the kit range
  // The value 7 is well below 192, where the kit range starts. The front keeps its pixels because
  // the case that uses this kit exports a new front anyway.
  for (const KitSlot& slot : KitLayout)
    if (slot.Type != KitImageType::Front) std::fill_n(belowRange.begin() + slot.Offset, slot.Width * slot.Height, 7);
  const std::string both = "their pixels use the kit range";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::vector<std::uint8_t> kit;
    std::string said;  // after the kit's name; empty for no line
  };
  // An image is named when three things hold: the palette is replaced, the image is not among
  // those exported, and its pixels use the kit range. The cases take these away one at a time, and
  // -q drops the line even where all three hold.
  const Case cases[] = {
      {"the front's colours", {"--front", front, "--palette", "front"}, sample,
       "the front's own colours also change how the back and the sleeve look: " + both},
      {"a dry run", {"--dry-run", "--front", front, "--palette", "front"}, sample,
       "the front's own colours would also change how the back and the sleeve look: " + both},
      {"the back's colours with the front",
       {"--front", front, "--back", back, "--palette", "back"},
       sample,
       "the back's own colours also change how the sleeve looks: its pixels use the kit range"},
      {"every image", {"--front", front, "--back", back, "--sleeve", sleeve, "--palette", "sleeve"}, sample, ""},
      {"the kit's colours", {"--front", front}, sample, ""},
      {"images below the kit range", {"--front", front, "--palette", "front"}, belowRange, ""},
      {"quiet", {"-q", "--front", front, "--palette", "front"}, sample, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One file is written afresh for each case, and what the last case leaves in it is used after
    // the loop. That case therefore has to be a real export of the front with its own colours; a
    // dry run in its place would leave the sample's palette.
    const auto kit = dir / "recoloured.fsh";
    testsupport::WriteBytes(kit, c.kit);
    std::vector<std::string> args = {"export"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(kit.string());
    const KitRun run = RunKit(args);
    // The note is information and not a failure: the status stays 0 whether or not it is printed.
    EXPECT_EQ(run.status, 0) << Shown(run);
    EXPECT_EQ(run.err, c.said.empty() ? std::string() : kit.string() + ": " + c.said + "\n");
  }
  // Once the kit holds the colours, nothing is recoloured.
  const auto kit = dir / "recoloured.fsh";
  // Run without -q, so the empty standard error comes from the palette already being in place and
  // not from the note being silenced.
  const KitRun again = RunKit({"export", "--front", front, "--palette", "front", kit.string()});
  EXPECT_EQ(again.status, 0) << Shown(again);
  EXPECT_EQ(again.err, "");
}

}  // namespace
}  // namespace kittest
