// velmora-kit import: pictures back into their slots exactly, the smaller levels made as
// an export makes them, and nothing written when a picture cannot be used.

#include <gtest/gtest.h>

#include <QImage>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"

namespace kittest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives the name the tool uses for a slot, image then width x height, as in "front-50x50". The
// tests use it both for the messages they expect and for the file names that extract writes, so a
// change here moves both.
std::string SlotName(const KitSlot& slot) {
  return std::string(KitImageNames[std::size_t(slot.Type)]) + "-" + std::to_string(slot.Width) + "x" +
         std::to_string(slot.Height);
}

// Joins the names in the order of KitLayout, which is also the order in which import lists slots.
// The first name gets no comma before it.
std::string AllSlotNames() {
  std::string names;
  for (const KitSlot& slot : KitLayout) names += (names.empty() ? "" : ", ") + SlotName(slot);
  return names;
}

// The sample kit with random values in every slot, a quarter of them below the kit range:
// they come back only when a picture's values go in as they are, since matching its colours
// would move them into the kit range.
Bytes ScrambledKit() {
  // The sample is the base because the header, the directory and the palette must stay valid; the
  // loop below replaces the slots' pixels and leaves the bytes between them alone.
  Bytes kit = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  // The seed is fixed, so the same bytes come out on each run and a failure can be repeated. The
  // cast in the loop keeps the low 8 bits of each number, giving values from 0 to 255.
  std::mt19937 random(17);
  for (const KitSlot& slot : KitLayout)
    for (std::uint32_t i = 0; i < slot.Width * slot.Height; ++i) kit[std::size_t(slot.Offset) + i] = std::uint8_t(random());
  return kit;
}

// A BMP row's bytes: the width filled to a multiple of 4.
std::uint32_t Stride(std::uint32_t width) { return (width + 3) / 4 * 4; }

// An 8-bit BMP of the slot's size with the given colours (256) and values, top row first.
Bytes PictureBmp(const KitSlot& slot, const std::vector<RGBQUAD>& colours, const Bytes& values) {
  // A positive height means rows stored from the bottom up. The colours go into the table as blue,
  // green and red; the fourth byte of an entry stays as Bmp8 left it. The caller must give no more
  // colours than the table holds, and width times height values.
  testsupport::BmpParts parts = testsupport::Bmp8(std::int32_t(slot.Width), std::int32_t(slot.Height));
  for (std::size_t i = 0; i < colours.size(); ++i) {
    parts.colourTable[4 * i] = colours[i].rgbBlue;
    parts.colourTable[4 * i + 1] = colours[i].rgbGreen;
    parts.colourTable[4 * i + 2] = colours[i].rgbRed;
  }
  // Row y from the top is stored as row Height - 1 - y. For front-25x25 the stride is 28, so the
  // top row starts at 24 * 28 = 672 in the pixel data. Each copy is 25 bytes long and leaves the 3
  // bytes of fill as they were.
  for (std::uint32_t y = 0; y < slot.Height; ++y)
    std::copy_n(values.begin() + std::ptrdiff_t(y * slot.Width), slot.Width,
                parts.pixels.begin() + std::ptrdiff_t((slot.Height - 1 - y) * Stride(slot.Width)));
  return testsupport::BmpBytes(parts);
}

// Reads four bytes an entry from KitPaletteOffset. The kit keeps blue, green and red in the order
// of RGBQUAD's fields, so no swap is needed; the entry's fourth byte is dropped and the reserved
// field set to 0.
std::vector<RGBQUAD> KitPalette(const Bytes& kit) {
  std::vector<RGBQUAD> palette(PaletteEntries);
  for (int i = 0; i < PaletteEntries; ++i) {
    const std::size_t at = std::size_t(KitPaletteOffset) + 4 * std::size_t(i);
    palette[std::size_t(i)] = {kit[at], kit[at + 1], kit[at + 2], 0};
  }
  return palette;
}

// A kit keeps an image's rows top first and without fill, so a slot is one unbroken run of width
// times height bytes, unlike a BMP's pixel data. The kit must reach to the end of the slot.
Bytes SlotValues(const Bytes& kit, const KitSlot& slot) {
  return {kit.begin() + slot.Offset, kit.begin() + slot.Offset + std::ptrdiff_t(slot.Width * slot.Height)};
}

// Gives each test a folder of its own with a scrambled kit in it. A test runs import on the file
// and compares the whole file with the bytes it expects, built mostly from "before". Tests that
// import several times write the starting bytes back between the runs.
class Import : public testing::Test {
protected:
  void SetUp() override {
    before = ScrambledKit();
    kit = dir / "home.fsh";
    testsupport::WriteBytes(kit, before);
  }
  // The path as a string, which serves as the command's last argument and as the start of the
  // messages expected, since the tool names the kit by the path it was given.
  std::string Kit() const { return kit.string(); }

  testsupport::TempDir dir;
  std::filesystem::path kit;
  // What the kit file held at the start. Tests copy it to build an expected file and do not change
  // it, so it can be written back at any point.
  Bytes before;
};

// Extract then import with nothing edited: every slot's values come back as they were, from
// BMP pictures and from PNG pictures alike.
TEST_F(Import, ExtractThenImportFromItsFolderLeavesTheKitByteIdentical) {
  for (const std::string format : {"bmp", "png"}) {
    SCOPED_TRACE(format);
    // Each format gets a folder of its own: with front-100x100.bmp and front-100x100.png side by
    // side, --from would refuse the folder, as FromAFolder below shows for the back.
    const auto pictures = dir / format;
    ASSERT_EQ(RunKit({"extract", "--format", format, "-o", pictures.string(), Kit()}).status, 0);
    const KitRun run = RunKit({"import", "--from", pictures.string(), Kit()});
    EXPECT_EQ(run.status, 0) << Shown(run);
    EXPECT_EQ(run.err, "");
    std::string found;
    // Builds the list as the message words it: commas between the names and " and " before the
    // last one. The last slot is known by its address, so the loop has to take the slots by
    // reference; a copy would not compare equal to KitLayout.back().
    for (const KitSlot& slot : KitLayout)
      found += (found.empty() ? "" : &slot == &KitLayout.back() ? " and " : ", ") + SlotName(slot) + "." + format;
    // Finding the values already in place is a success with its own message, and all nine slots
    // are named in it. The status is 0 and nothing goes to the error output.
    EXPECT_EQ(run.out, pictures.string() + ": found " + found + "\n" + Kit() + ": nothing written: it already holds " +
                           AllSlotNames() + " as given\n");
    EXPECT_EQ(testsupport::ReadBytes(kit), before);
  }
}

// One edited pixel of one extracted picture changes that byte of its slot and no other byte
// of the kit: no scaling, no matching, the other levels left alone.
TEST_F(Import, AnEditedPixelChangesItsByteAndNothingElse) {
  for (const std::string format : {"bmp", "png"})
    for (const KitSlot& slot : KitLayout) {
      SCOPED_TRACE(SlotName(slot) + "." + format);
      // The round before left its edited byte in the kit. Without this reset the comparison at the
      // end would find two changed bytes.
      testsupport::WriteBytes(kit, before);
      const auto picture = dir / (SlotName(slot) + "." + format);
      std::filesystem::remove(picture);
      // Both --image and --level are given, so extract writes the one picture for this slot, named
      // as SlotName names it.
      ASSERT_EQ(RunKit({"extract", "--format", format, "--image", std::string(KitImageNames[std::size_t(slot.Type)]),
                        "--level", std::to_string(slot.Level), "-o", dir.Path().string(), Kit()})
                    .status,
                0);
      // A point away from the edges, with x and y different. In back-64x64 it is x = 21, y = 32,
      // which is byte 32 * 64 + 21 = 2069 of the slot; with the axes swapped it would be another
      // byte.
      const std::uint32_t x = slot.Width / 3, y = slot.Height / 2;
      const std::size_t at = std::size_t(slot.Offset) + y * slot.Width + x;
      // Adding 101 modulo 256 gives a different value whatever the byte was: 200 becomes 301 - 256
      // = 45. The result may lie inside or outside the kit range, and must go in unchanged in both
      // cases.
      const std::uint8_t edited = std::uint8_t(before[at] + 101);
      if (format == "bmp") {
        Bytes bytes = testsupport::ReadBytes(picture);
        // The file's rows run from the bottom up, so row 32 of 64 is stored as row 31. at() throws
        // if the picture is shorter than expected, which fails the test instead of writing past
        // the end.
        bytes.at(std::size_t(PixelOffset) + (slot.Height - 1 - y) * Stride(slot.Width) + x) = edited;
        testsupport::WriteBytes(picture, bytes);
      } else {
        QImage image(QString::fromStdString(picture.string()));
        // For an indexed image setPixel takes a table index, for a 32-bit one a colour. The edit
        // below means an index, so the test stops here if the PNG was not read with its colour
        // table.
        ASSERT_EQ(image.format(), QImage::Format_Indexed8);
        image.setPixel(int(x), int(y), edited);
        ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "png"));
      }
      // Neither --image nor --level is given here: the nine slots have nine different sizes, so
      // the picture's size alone finds its slot.
      const KitRun run = RunKit({"import", picture.string(), Kit()});
      EXPECT_EQ(run.status, 0) << Shown(run);
      EXPECT_EQ(run.out, Kit() + ": wrote " + SlotName(slot) + "\n");
      Bytes expected = before;
      expected[at] = edited;
      EXPECT_EQ(testsupport::ReadBytes(kit), expected);
    }
}

// A picture whose table holds the kit's colours elsewhere (as an editor that sorts the
// palette writes it) is matched by colour, so each pixel finds its kit entry again.
TEST_F(Import, AnotherColourTableIsMatchedToTheKitRangeByColour) {
  // The plain sample replaces the scrambled kit, because matching by colour gives values of the
  // kit range. Scrambled values below 192 could not come back this way.
  const Bytes sample = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  testsupport::WriteBytes(kit, sample);
  const KitSlot& slot = KitLayout[3];  // back-64x64: the sample's values are all in the kit range
  const std::vector<RGBQUAD> palette = KitPalette(sample);
  std::vector<RGBQUAD> reversed(PaletteEntries, RGBQUAD{0, 0, 0, 0});
  Bytes values = SlotValues(sample, slot);
  // Turns the table round while the picture looks the same: value 200 becomes 55, and entry 55
  // gets the colour that entry 200 has. The colour must be stored before the value is overwritten,
  // since both lines use the old value. Entries that no pixel uses stay black.
  for (std::uint8_t& value : values) {
    reversed[std::size_t(255 - value)] = palette[value];
    value = std::uint8_t(255 - value);
  }
  const auto picture = dir / "sorted.bmp";
  testsupport::WriteBytes(picture, PictureBmp(slot, reversed, values));
  const KitRun run = RunKit({"import", picture.string(), Kit()});
  EXPECT_EQ(run.status, 0) << Shown(run);
  // The pixels in the file are now 0 to 63, yet matching leads back to the values the slot holds,
  // so import reports the match and then finds nothing to write. This works because the 64 colours
  // of the sample's kit range all differ.
  EXPECT_EQ(run.out, picture.string() +
                         ": its colour table is not the kit's palette: its colours are matched to the kit range\n" +
                         Kit() + ": nothing written: it already holds back-64x64 as given\n");
  EXPECT_EQ(testsupport::ReadBytes(kit), sample);
}

// One picture of a 16-colour table goes in alike however its file holds it: 8 bits a pixel
// with rows in either order, 4 bits a pixel (the engine's decoder), or a PNG (Qt's reader).
TEST_F(Import, APictureGoesInAlikeInEveryLayout) {
  const KitSlot& slot = KitLayout[2];  // front-25x25: rows with fill in either bit depth
  const std::int32_t side = std::int32_t(slot.Width);
  // The values stay below 16, so they fit into 4 bits. A step to the right adds 3 and a step down
  // adds 5, modulo 16, so swapped half bytes, swapped axes or rows in the wrong order would give a
  // different picture.
  const auto value = [](std::int32_t x, std::int32_t y) { return std::uint8_t((3 * x + 5 * y) % 16); };
  std::vector<RGBQUAD> colours;
  // Sixteen different colours, told apart by blue alone, which runs from 0 to 240. Red wraps at
  // 256: entry 4 has 308 - 256 = 52.
  for (int i = 0; i < 16; ++i) colours.push_back({std::uint8_t(16 * i), std::uint8_t(255 - 9 * i), std::uint8_t(77 * i), 0});

  const auto bmp = [&](std::uint16_t bits, bool topDown) {
    // A negative height in the header is how a BMP says that its top row comes first.
    testsupport::BmpParts parts = testsupport::Bmp8(side, topDown ? -side : side);
    // The row length is rounded up to whole groups of 32 bits. At 25 pixels, 8 bits a pixel take
    // 200 bits and so 28 bytes, and 4 bits a pixel take 100 bits and so 16 bytes.
    const std::uint32_t stride = (std::uint32_t(side) * bits + 31) / 32 * 4;
    parts.info.biBitCount = bits;
    parts.info.biClrUsed = std::uint32_t(colours.size());
    parts.info.biSizeImage = stride * slot.Height;
    // The table that Bmp8 made gives way to one of 16 entries, 64 bytes. It must be filled before
    // bfOffBits is worked out from its size, and bfOffBits before bfSize, or the header would
    // point to the wrong place for the pixels.
    parts.colourTable.clear();
    for (const RGBQUAD& c : colours) parts.colourTable.insert(parts.colourTable.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed, 0});
    parts.file.bfOffBits = PaletteOffset + std::uint32_t(parts.colourTable.size());
    parts.file.bfSize = parts.file.bfOffBits + parts.info.biSizeImage;
    // The bytes must start at 0, since the loop below puts the pixels in with |= and two pixels of
    // the 4-bit picture share a byte.
    parts.pixels.assign(parts.info.biSizeImage, 0);
    for (std::int32_t y = 0; y < side; ++y)
      for (std::int32_t x = 0; x < side; ++x) {
        // At 4 bits, x * 4 / 8 gives pixels 0 and 1 the same byte, the even one in its high half.
        // In the top row pixels 2 and 3 have the values 6 and 9, so their byte is 0x69. The last
        // pixel, x = 24, has byte 12 to itself.
        std::uint8_t& byte = parts.pixels[std::size_t(topDown ? y : side - 1 - y) * stride + std::size_t(x * bits / 8)];
        byte |= bits == 8 ? value(x, y) : std::uint8_t(value(x, y) << (x % 2 ? 0 : 4));
      }
    return testsupport::BmpBytes(parts);
  };
  testsupport::WriteBytes(dir / "bottom-up.bmp", bmp(8, false));
  testsupport::WriteBytes(dir / "top-down.bmp", bmp(8, true));
  testsupport::WriteBytes(dir / "four-bit.bmp", bmp(4, false));
  QImage png(side, side, QImage::Format_Indexed8);
  // colorTable() returns a copy, so the longer table has to be set again each time. The table must
  // be complete before the pixels are set: Qt refuses an index that the table does not have.
  for (const RGBQUAD& c : colours) png.setColorTable(png.colorTable() << qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
  for (std::int32_t y = 0; y < side; ++y)
    for (std::int32_t x = 0; x < side; ++x) png.setPixel(x, y, value(x, y));
  ASSERT_TRUE(png.save(QString::fromStdString((dir / "indexed.png").string()), "png"));

  // Holds the kit made from the first picture, against which the other three are compared. A fault
  // shared by all four layouts would not show here.
  std::optional<Bytes> first;
  for (const char* name : {"bottom-up.bmp", "top-down.bmp", "four-bit.bmp", "indexed.png"}) {
    SCOPED_TRACE(name);
    testsupport::WriteBytes(kit, before);
    const std::string picture = (dir / name).string();
    const KitRun run = RunKit({"import", "-v", picture, Kit()});
    EXPECT_EQ(run.status, 0) << Shown(run);
    // -v adds a line about reading the picture. It must give 16 colours for each file, the stated
    // length of the table and not the 256 that 8 bits allow. The line is searched for because -v
    // may print others with it.
    EXPECT_NE(run.err.find(picture + ": read, 25 x 25, 16 colours in its table\n"), std::string::npos) << run.err;
    const Bytes written = testsupport::ReadBytes(kit);
    if (!first) first = written;
    EXPECT_EQ(written, *first);
  }
  // Four imports that wrote nothing would agree with each other as well, so the kit must also have
  // changed.
  EXPECT_NE(*first, before);
}

// --levels makes the two smaller levels as an export of the same picture makes them; without
// it only level 0 changes. --dry-run counts the bytes and writes nothing.
TEST_F(Import, LevelsAreTheExportsAndADryRunWritesNothing) {
  std::mt19937 random(5);
  for (const KitImageType type : {KitImageType::Front, KitImageType::Back, KitImageType::Sleeve}) {
    // Entry 0 of an image's slots is level 0, the largest; entries 1 and 2 are the smaller levels
    // that --levels fills.
    const KitSlot& slot = KitSlots(type)[0];
    const std::string image(KitImageNames[std::size_t(type)]);
    SCOPED_TRACE(image);
    std::vector<RGBQUAD> colours(PaletteEntries);
    // Random colours make sure that the table is not the kit's palette, so the colour matching is
    // tested together with the making of the levels. The calls inside the braces run from left to
    // right, which keeps the colours the same on each run.
    for (RGBQUAD& colour : colours) colour = {std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()), 0};
    Bytes values(slot.Width * slot.Height);
    for (std::uint8_t& value : values) value = std::uint8_t(random());
    const auto picture = dir / (image + ".bmp");
    testsupport::WriteBytes(picture, PictureBmp(slot, colours, values));

    // The export starts from the same bytes as the import, so the two files can be compared whole,
    // including everything outside this image's three slots.
    const auto exported = dir / (image + "-exported.fsh");
    testsupport::WriteBytes(exported, before);
    ASSERT_EQ(RunKit({"export", "--" + image, picture.string(), exported.string()}).status, 0);
    const Bytes expected = testsupport::ReadBytes(exported);

    testsupport::WriteBytes(kit, before);
    // Listed after the picture, the exported kit and the kit itself are in place, so that any file
    // the dry run left behind would show as a difference.
    const auto files = FilesIn(dir.Path());
    const std::string levels = SlotName(KitSlots(type)[0]) + ", " + SlotName(KitSlots(type)[1]) + ", " +
                               SlotName(KitSlots(type)[2]);
    const std::string matched =
        picture.string() + ": its colour table is not the kit's palette: its colours are matched to the kit range\n";
    const KitRun dry = RunKit({"import", "--levels", "--dry-run", picture.string(), Kit()});
    // The number is of bytes that would differ, not of bytes that would be written. The front's
    // levels hold 10000 + 2500 + 625 = 13125 pixels, and those that happen to get the value they
    // already have are not counted.
    EXPECT_EQ(dry.out, matched + Kit() + ": would write " + levels + "; " +
                           std::to_string(DifferingBytes(before, expected)) + " bytes of the file would change\n");
    EXPECT_EQ(testsupport::ReadBytes(kit), before);
    EXPECT_EQ(FilesIn(dir.Path()), files);

    const KitRun run = RunKit({"import", "--levels", picture.string(), Kit()});
    EXPECT_EQ(run.status, 0) << Shown(run);
    EXPECT_EQ(run.out, matched + Kit() + ": wrote " + levels + "\n");
    EXPECT_EQ(testsupport::ReadBytes(kit), expected);

    testsupport::WriteBytes(kit, before);
    ASSERT_EQ(RunKit({"import", picture.string(), Kit()}).status, 0);
    // Takes level 0 from the export's result and the rest from the starting kit. Level 0 must
    // therefore come out the same with and without --levels, and the two smaller levels keep their
    // old values.
    Bytes levelZeroOnly = before;
    std::copy_n(expected.begin() + slot.Offset, slot.Width * slot.Height, levelZeroOnly.begin() + slot.Offset);
    EXPECT_EQ(testsupport::ReadBytes(kit), levelZeroOnly);
  }
}

// A picture of colours of its own is refused with a hint, and taken with --convert: drawn in
// the kit's colours, it comes back as the kit's values.
TEST_F(Import, ConvertTakesAPictureOfColoursOfItsOwn) {
  const Bytes sample = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  testsupport::WriteBytes(kit, sample);
  const KitSlot& slot = KitLayout[6];
  const std::vector<RGBQUAD> palette = KitPalette(sample);
  // A 32-bit image has no colour table, so the PNG saved from it holds colours and no values that
  // could go into a slot directly.
  QImage drawn(int(slot.Width), int(slot.Height), QImage::Format_RGB32);
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      // SamplePixel gives the palette entry drawn at a point. The last check of this test needs it
      // to agree with what the sample holds in the sleeve's level 0; if the fixture changes, both
      // must change together.
      const RGBQUAD& c = palette[SamplePixel(std::uint32_t(x), std::uint32_t(y))];
      drawn.setPixel(x, y, qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
    }
  const auto picture = dir / "drawn.png";
  ASSERT_TRUE(drawn.save(QString::fromStdString(picture.string()), "png"));

  const KitRun refused = RunKit({"import", picture.string(), Kit()});
  EXPECT_EQ(refused.status, 1) << Shown(refused);
  EXPECT_EQ(refused.out, "");
  // The order matters: the picture with its reason, the hint under it, and the kit last. Standard
  // output stays empty because nothing was done.
  EXPECT_EQ(refused.err, picture.string() + ": it holds colours of its own, not the values of a colour table\n" +
                             "hint: give --convert to match its colours to the kit range\n" + Kit() +
                             ": Not imported: " + picture.string() + " cannot be used.\n");

  const KitRun run = RunKit({"import", "--convert", picture.string(), Kit()});
  EXPECT_EQ(run.status, 0) << Shown(run);
  // --convert makes a table of the 64 colours found in the picture. That table is not the kit's
  // palette either, so the picture then takes the same way as any other with a foreign table, and
  // the second message follows.
  EXPECT_EQ(run.out, picture.string() + ": converted to 8-bit, 64 colours\n" + picture.string() +
                         ": its colour table is not the kit's palette: its colours are matched to the kit range\n" +
                         Kit() + ": nothing written: it already holds sleeve-64x48 as given\n");
  EXPECT_EQ(testsupport::ReadBytes(kit), sample);
}

// Whatever keeps a picture from its slot, nothing is written; each picture is named with
// why, then the kit.
TEST_F(Import, APictureThatCannotBeUsedWritesNothing) {
  const std::vector<RGBQUAD> grey = [] {
    std::vector<RGBQUAD> colours;
    for (int i = 0; i < PaletteEntries; ++i) colours.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
    return colours;
  }();
  // PictureBmp looks at nothing but the width and height of the slot, so a made-up slot will do,
  // even for 120 x 80, a size that KitLayout does not have. Every pixel has the value 7.
  const auto write = [&](const std::string& name, std::uint32_t width, std::uint32_t height) {
    const KitSlot size{KitImageType::Front, 0, width, height, 0};
    testsupport::WriteBytes(dir / name, PictureBmp(size, grey, Bytes(width * height, 7)));
    return (dir / name).string();
  };
  // "other" has the size of "front" on purpose: given together, both would go into front-100x100.
  const std::string front = write("front.bmp", 100, 100), half = write("half.bmp", 50, 50);
  const std::string odd = write("odd.bmp", 120, 80), other = write("other.bmp", 100, 100);
  // 3000 bytes still hold the headers and the whole colour table, but just a part of the 10000
  // pixel bytes, so the picture is recognised as a BMP and fails on its pixel data.
  Bytes cutShort = testsupport::ReadBytes(front);
  cutShort.resize(3000);
  testsupport::WriteBytes(dir / "cut.bmp", cutShort);
  testsupport::WriteBytes(dir / "notes.txt", {'h', 'i', '\n'});
  // Opening a FIFO for reading normally waits until someone writes to it. Import has to see what
  // kind of file it is before that, or this case would hang.
  ASSERT_EQ(::mkfifo((dir / "fifo.bmp").c_str(), 0600), 0);
  const std::string cut = (dir / "cut.bmp").string(), notes = (dir / "notes.txt").string();
  const std::string fifo = (dir / "fifo.bmp").string(), missing = (dir / "missing.bmp").string();
  const std::string sizes = "100 x 100, 50 x 50, 25 x 25, 64 x 64, 32 x 32, 16 x 16, 64 x 48, 32 x 24, 16 x 12";

  struct Case {
    const char* what;
    std::vector<std::string> args;  // before the kit
    // The lines for the pictures that fail, in the order of the command line. A picture that could
    // be used gets no line, even when another one stops the import.
    std::vector<std::string> pictureLines;
    std::string refused;  // as the kit's line names them
  };
  // The last case has a usable picture between two bad ones: "front" is not named, and it is not
  // written either. With two pictures for one slot, the later one is refused and the message names
  // the earlier.
  const Case cases[] = {
      {"a size no slot has", {odd}, {odd + ": Not imported: it is 120 x 80; the kit's images are " + sizes + "."}, odd},
      {"a size the image does not have",
       {"--image", "back", front},
       {front + ": Not imported: it is 100 x 100, not the size of back-64x64 (64 x 64), back-32x32 (32 x 32) or "
                "back-16x16 (16 x 16)."},
       front},
      {"not the size of the slot named",
       {"--image", "front", "--level", "1", front},
       {front + ": Not imported: it is 100 x 100, not the size of front-50x50 (50 x 50)."},
       front},
      {"--levels with a smaller level",
       {"--levels", half},
       {half + ": Not imported: it is the size of front-50x50: --levels fills the smaller levels from a picture of "
               "level 0."},
       half},
      {"two pictures for one slot",
       {front, half, other},
       {other + ": Not imported: " + front + " goes into front-100x100 already."},
       other},
      {"a missing picture", {missing}, {missing + ": Cannot load " + missing + ": No such file or directory."}, missing},
      {"a FIFO", {fifo}, {fifo + ": Cannot load " + fifo + ": it is not a regular file."}, fifo},
      {"a damaged BMP",
       {cut},
       {cut + ": Cannot load " + cut + ": the file is damaged (its pixel data runs past the end of the file)."},
       cut},
      {"no picture", {notes}, {notes + ": Cannot load " + notes + ": Unsupported image format."}, notes},
      {"two of them",
       {odd, front, missing},
       {odd + ": Not imported: it is 120 x 80; the kit's images are " + sizes + ".",
        missing + ": Cannot load " + missing + ": No such file or directory."},
       odd + " and " + missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"import"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(Kit());
    const KitRun run = RunKit(args);
    EXPECT_EQ(run.status, 1) << Shown(run);
    EXPECT_EQ(run.out, "");
    std::vector<std::string> lines = c.pictureLines;
    lines.push_back(Kit() + ": Not imported: " + c.refused + " cannot be used.");
    // The lines are compared as a whole list, so an extra line, a missing one or another order
    // fails too.
    EXPECT_EQ(Lines(run.err), lines);
    // As each case must leave the kit as it was, the file needs no reset between cases, and this
    // is checked after each one.
    EXPECT_EQ(testsupport::ReadBytes(kit), before);
  }
}

// The kit's own refusals, in the export's words; a directory that disagrees with the fixed
// layout is written only with --force.
TEST_F(Import, TheKitIsCheckedAsExportChecksIt) {
  const auto picture = dir / "front.bmp";
  // The picture has the kit's own palette, so its value 200 goes in without matching and the last
  // line of this test can look for exactly that value.
  testsupport::WriteBytes(picture, PictureBmp(KitLayout[0], KitPalette(before), Bytes(100 * 100, 200)));
  const auto shortKit = dir / "short.fsh";
  testsupport::WriteBytes(shortKit, Bytes(before.begin(), before.begin() + 100));
  const KitRun tooShort = RunKit({"import", picture.string(), shortKit.string()});
  EXPECT_EQ(tooShort.status, 1);
  EXPECT_EQ(tooShort.err, shortKit.string() + ": Cannot use " + shortKit.string() +
                              " as a kit file: the file is 100 bytes long, shorter than a kit file (24216 bytes).\n");

  Bytes moved = before;
  // An entry is 4 bytes of name and 4 of offset, after a header of 16 bytes, so the back's offset
  // stands at byte 16 + 8 + 4 = 28, lowest byte first. It now says 11000 where the fixed layout
  // has 11544.
  PutLittle(moved, 16 + 8 * 1 + 4, 4, 11000);  // the back's entry
  testsupport::WriteBytes(kit, moved);
  const KitRun refused = RunKit({"import", picture.string(), Kit()});
  EXPECT_EQ(refused.status, 1);
  // The picture would go into the front, whose entry is in order, yet the import is refused: the
  // whole directory is checked, not just the slot to be filled.
  EXPECT_EQ(refused.err, Kit() + ": Not imported: the file's directory does not put back-64x64 where the fixed layout "
                                 "expects it (see velmora-kit info); give --force to import into it all the same.\n");
  EXPECT_EQ(testsupport::ReadBytes(kit), moved);
  const KitRun forced = RunKit({"import", "--force", picture.string(), Kit()});
  EXPECT_EQ(forced.status, 0) << Shown(forced);
  EXPECT_EQ(forced.out, Kit() + ": wrote front-100x100\n");
  // With --force the values go where the fixed layout has the slot, whatever the directory says.
  EXPECT_EQ(SlotValues(testsupport::ReadBytes(kit), KitLayout[0]), Bytes(100 * 100, 200));
}

// --from takes what it finds, each picture into the slot its name says, and refuses a folder
// it cannot take from.
TEST_F(Import, FromAFolder) {
  // Without --format extract writes BMP files. This full set is not imported; two of its pictures
  // are copied for the refusals further down.
  ASSERT_EQ(RunKit({"extract", "-o", (dir / "all").string(), Kit()}).status, 0);
  const auto some = dir / "some";
  std::filesystem::create_directory(some);
  const Bytes grey50(50 * 50, 9);
  // Value 9 lies below the kit range and still goes in as it is, because the picture has the kit's
  // own palette.
  testsupport::WriteBytes(some / "front-50x50.bmp", PictureBmp(KitLayout[1], KitPalette(before), grey50));
  ASSERT_EQ(RunKit({"extract", "--format", "png", "--image", "sleeve", "--level", "2", "-o", some.string(), Kit()})
                .status,
            0);
  // A file whose name is not one of extract's is passed over without a word: it is missing from
  // the "found" line and causes no error.
  testsupport::WriteBytes(some / "notes.txt", {'x'});
  const KitRun run = RunKit({"import", "--from", some.string(), Kit()});
  EXPECT_EQ(run.status, 0) << Shown(run);
  // The sleeve's picture was extracted and not edited, so its slot gets the bytes it had. It is
  // still named as written, because the front's picture changed the kit; the file expected below
  // differs in the front's slot alone.
  EXPECT_EQ(run.out, some.string() + ": found front-50x50.bmp and sleeve-16x12.png\n" + Kit() +
                         ": wrote front-50x50, sleeve-16x12\n");
  Bytes expected = before;
  std::copy(grey50.begin(), grey50.end(), expected.begin() + KitLayout[1].Offset);
  EXPECT_EQ(testsupport::ReadBytes(kit), expected);
  testsupport::WriteBytes(kit, before);

  const auto both = dir / "both", empty = dir / "empty", wrong = dir / "wrong";
  for (const auto& folder : {both, empty, wrong}) std::filesystem::create_directory(folder);
  std::filesystem::copy_file(dir / "all" / "back-64x64.bmp", both / "back-64x64.bmp");
  ASSERT_EQ(RunKit({"extract", "--format", "png", "--image", "back", "--level", "0", "-o", both.string(), Kit()}).status, 0);
  // The name says 100 x 100 and the picture is 50 x 50. From a folder the name chooses the slot
  // and the size is checked against it, so the picture does not slip into front-50x50.
  std::filesystem::copy_file(dir / "all" / "front-50x50.bmp", wrong / "front-100x100.bmp");
  const std::string nowhere = (dir / "nowhere").string();
  struct Case {
    std::string folder;
    std::vector<std::string> lines;
    // Empty for folders refused before a picture is chosen. A wrong size is noticed after the
    // "found" line has been printed, so the last case has output as well as errors.
    std::string out;
  };
  const Case cases[] = {
      {both.string(),
       {both.string() + ": Not imported: it holds " + (both / "back-64x64.bmp").string() + " and " +
            (both / "back-64x64.png").string() + " for back-64x64: move away the one not to take.",
        Kit() + ": Not imported: " + both.string() + " cannot be used."},
       ""},
      {empty.string(),
       {empty.string() + ": Not imported: it holds no picture named as extract names them (front-100x100.bmp or .png, "
                         "... sleeve-16x12.png).",
        Kit() + ": Not imported: " + empty.string() + " cannot be used."},
       ""},
      {nowhere,
       {nowhere + ": Not imported: there is no such folder.", Kit() + ": Not imported: " + nowhere + " cannot be used."},
       ""},
      {Kit(), {Kit() + ": Not imported: it is not a folder.", Kit() + ": Not imported: " + Kit() + " cannot be used."}, ""},
      {wrong.string(),
       {(wrong / "front-100x100.bmp").string() + ": Not imported: it is 50 x 50, not the size of front-100x100 "
                                                  "(100 x 100).",
        Kit() + ": Not imported: " + (wrong / "front-100x100.bmp").string() + " cannot be used."},
       wrong.string() + ": found front-100x100.bmp\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const KitRun refused = RunKit({"import", "--from", c.folder, Kit()});
    EXPECT_EQ(refused.status, 1) << Shown(refused);
    EXPECT_EQ(refused.out, c.out);
    EXPECT_EQ(Lines(refused.err), c.lines);
    EXPECT_EQ(testsupport::ReadBytes(kit), before);
  }
}

TEST_F(Import, MistakesAreUsageErrors) {
  // This picture is not created. The mistakes must be found in the command line itself, before a
  // missing picture could be reported in their place.
  const std::string picture = (dir / "front.bmp").string();
  // The cases cover a missing picture or kit, "-" as the kit, --from together with a picture,
  // --image or --levels, --levels together with --level, an unknown image, and --backup with an
  // unknown value, an empty one or two values.
  const std::vector<std::string> cases[] = {
      {"import"},
      {"import", Kit()},
      {"import", picture, "-"},
      {"import", "--from", dir.Path().string(), picture, Kit()},
      {"import", "--from", dir.Path().string(), "--image", "front", Kit()},
      {"import", "--from", dir.Path().string(), "--levels", Kit()},
      {"import", "--levels", "--level", "1", picture, Kit()},
      {"import", "--image", "shirt", picture, Kit()},
      {"import", "--backup=weekly", picture, Kit()},
      {"import", "--backup=", picture, Kit()},
      {"import", "--backup=simple", "--backup=numbered", picture, Kit()},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    ExpectUsageError(RunKit(args), "import");
    EXPECT_EQ(testsupport::ReadBytes(kit), before);
  }
}

}  // namespace
}  // namespace kittest
