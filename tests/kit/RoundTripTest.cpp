// The engine's part of the round trip: a slot taken out as a picture comes back exactly,
// a picture of other colours is matched to the kit range, a palette file written comes back
// as the same colours, and a backup holds the kit as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image/BitmapRows.h"
#include "image/GBitmap.h"
#include "image/MatchKitPalette.h"
#include "kit/ExportPlan.h"
#include "kit/FshDirectory.h"
#include "kit/KitBackup.h"
#include "kit/KitImport.h"
#include "kit/PaletteFiles.h"
#include "kit/LoadPicture.h"
#include "kit/SlotPicture.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"

using namespace testsupport;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Read from disk once, on the first call, and shared by the tests after that. It is const, so a
// test that writes into a kit takes its own copy first.
const Bytes& SampleKit() {
  static const Bytes kit = ReadBytes(Fixture("kit/sample-kit.fsh"));
  return kit;
}

// Goes through a real file rather than memory, so the picture has passed both the BMP writer and
// the loader. The slot's name is the file's name, so the slots of one test can share a directory.
void Extract(const KitSlot& slot, const TempDir& dir, GBitmap& picture) {
  const auto file = dir / (KitSlotName(slot) + ".bmp");
  WriteBytes(file, SlotBmp(SampleKit(), slot));
  EXPECT_TRUE(LoadBitmapFile(picture, file.string()));
}

// The picture's values, top row first.
Bytes Values(const GBitmap& picture) {
  // Appends just the width of each row, not its row fill, so the result lines up byte for byte
  // with a KitRange's Bytes.
  Bytes values;
  for (std::int32_t y = 0; y < PictureHeight(picture); ++y)
    values.insert(values.end(), PictureRow(picture, y), PictureRow(picture, y) + PictureWidth(picture));
  return values;
}

TEST(Import, EverySlotTakenOutComesBackExactly) {
  TempDir dir;
  for (const KitSlot& slot : KitLayout) {
    SCOPED_TRACE(KitSlotName(slot));
    GBitmap picture;
    Extract(slot, dir, picture);
    // The size alone has to find the slot again. That works because no two slots have the same
    // width and height.
    ASSERT_EQ(SlotOfSize(PictureWidth(picture), PictureHeight(picture))->Offset, slot.Offset);
    // With the kit's own colours nothing needs matching, which is why the values below can be
    // compared with the slot's bytes unchanged.
    EXPECT_TRUE(HasKitPalette(picture, SampleKit()));
    const KitRange range = ImportRange(picture, slot, SampleKit());
    EXPECT_EQ(range.Offset, slot.Offset);
    EXPECT_EQ(range.Bytes, KitSlotBytes(SampleKit(), slot));
  }
}

TEST(Import, APictureOfOtherColoursIsMatchedToTheKitRange) {
  const KitSlot& slot = KitLayout[0];
  // Draws the same picture each time it is called. Two are needed because MatchKitPalette changes
  // the picture it is given, while ImportRange has to start from the unmatched one.
  const auto draw = [&](GBitmap& picture) {
    NewPicture(picture, std::int32_t(slot.Width), std::int32_t(slot.Height));
    // RGBQUAD's order is blue, green, red. Entry 100 is blue 100, green 155 and red 44, as 300
    // wraps at 256.
    for (int i = 0; i < PaletteEntries; ++i)
      picture.Palette[i] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 3), 0};
    // 7 shares no factor with 256, so any 256 pixels in a row use every palette entry once. Pixel
    // 37 gets 259 - 256 = 3.
    std::uint32_t i = 0;
    for (std::int32_t y = 0; y < PictureHeight(picture); ++y)
      for (std::int32_t x = 0; x < PictureWidth(picture); ++x) PictureRow(picture, y)[x] = std::uint8_t(i++ * 7);
  };
  GBitmap picture;
  draw(picture);
  // If these colours passed for the kit's, the test would no longer reach the matching.
  ASSERT_FALSE(HasKitPalette(picture, SampleKit()));
  const KitRange range = ImportRange(picture, slot, SampleKit());
  RGBQUAD kitPalette[PaletteEntries];
  CopyKitPalette(SampleKit(), kitPalette);
  // The same as the export's match of a picture of these colours.
  GBitmap image;
  draw(image);
  MatchKitPalette(image, kitPalette);
  EXPECT_EQ(range.Bytes, Values(image));
  // The lower bound is enough, as the kit range runs to 255, the largest value a byte holds.
  for (const std::uint8_t value : range.Bytes) EXPECT_GE(value, KitRangeStart);
}

// A file's values go in top row first whichever way its rows lie, without their row fill,
// and a value past its table's colours is matched as black, not as the bytes the record
// holds behind a short table.
TEST(Import, RowsInEitherOrderAndAShortTable) {
  const KitSlot& slot = KitLayout[1];  // 50 x 50: rows of 52 bytes
  const std::int32_t side = std::int32_t(slot.Width);
  struct Case {
    const char* what;
    bool topDown;
    std::uint32_t colours;
  } cases[] = {{"bottom row first", false, 256}, {"top row first", true, 256}, {"a table of 16", false, 16}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In a BMP a negative height means the top row is stored first.
    BmpParts parts = Bmp8(side, c.topDown ? -side : side);
    // The header has to agree with the shorter table. A biClrUsed of 0 would mean 256 colours, and
    // the pixels now start 4 * (256 - 16) = 960 bytes earlier. The stored values reach 49 + 49 =
    // 98, so many of them lie past the 16 colours.
    if (c.colours < PaletteEntries) {
      parts.info.biClrUsed = c.colours;
      parts.colourTable.resize(4 * c.colours);
      parts.file.bfOffBits = PaletteOffset + 4 * c.colours;
      parts.file.bfSize = parts.file.bfOffBits + parts.info.biSizeImage;
    }
    const auto file = dir / "picture.bmp";
    WriteBytes(file, BmpBytes(parts));
    GBitmap picture;
    ASSERT_TRUE(LoadBitmapFile(picture, file.string()));
    const KitRange range = ImportRange(picture, slot, SampleKit());

    // Stored row n holds x + n: the top row is the last one stored unless the file says so.
    GBitmap expected;
    NewPicture(expected, side, side);
    // Entry n is taken as grey n, which has to agree with the table Bmp8 makes. With 16 colours
    // the entries from 16 on stay as NewPicture leaves them, and the test counts on those being
    // black.
    for (std::uint32_t n = 0; n < c.colours; ++n)
      expected.Palette[n] = {std::uint8_t(n), std::uint8_t(n), std::uint8_t(n), 0};
    // The top left pixel is 0 when the top row is stored first, and 49 when it is stored last (row
    // 49 of 50).
    for (std::int32_t y = 0; y < side; ++y)
      for (std::int32_t x = 0; x < side; ++x)
        PictureRow(expected, y)[x] = std::uint8_t(x + (c.topDown ? y : side - 1 - y));
    RGBQUAD kitPalette[PaletteEntries];
    CopyKitPalette(SampleKit(), kitPalette);
    MatchKitPalette(expected, kitPalette);
    EXPECT_EQ(range.Bytes, Values(expected));
  }
}

// With --levels the smaller levels are what an export of the same picture renders.
TEST(Import, SmallerLevelsAreTheExportsLevels) {
  TempDir dir;
  // The largest slot of each image: 100 x 100, 64 x 64 and 64 x 48. The two after each are its
  // smaller levels.
  for (const KitSlot& slot : {KitLayout[0], KitLayout[3], KitLayout[6]}) {
    SCOPED_TRACE(KitSlotName(slot));
    BmpParts parts = Bmp8(std::int32_t(slot.Width), std::int32_t(slot.Height));
    std::uint32_t seed = 7;
    // A fixed seed gives the same noise on every run. The product wraps at 32 bits and bits 16 to
    // 23 are taken, since the low bits of such a generator repeat quickly. The first byte from
    // seed 7 is 108.
    const auto next = [&] { return std::uint8_t((seed = seed * 1103515245 + 12345) >> 16); };
    for (std::uint8_t& byte : parts.colourTable) byte = next();
    for (std::uint8_t& pixel : parts.pixels) pixel = next();
    const auto file = dir / "picture.bmp";
    WriteBytes(file, BmpBytes(parts));

    ExportRequest request;
    request.Pictures[std::size_t(slot.Type)] = file.string();
    // The plan asks for its pictures through this callback. The palette source is ignored, as the
    // loader just reads the named file.
    const ExportPlan plan =
        PlanExport(SampleKit(), request, [](const std::string& name, PaletteSource, GBitmap& image) {
          return LoadPicture(image, name);
        });
    ASSERT_TRUE(plan.Result) << OutcomeText(plan.Result);
    const Bytes& exported = plan.Kit;

    GBitmap image;
    ASSERT_TRUE(LoadBitmapFile(image, file.string()));
    Bytes imported = SampleKit();
    const KitRange levelZero = ImportRange(image, slot, SampleKit());
    ApplyKitRange(imported, levelZero);
    // The smaller levels are made from the level zero values already matched, not from the picture
    // again.
    for (const KitRange& level : SmallerLevels(levelZero, slot)) ApplyKitRange(imported, level);
    // Compares whole kits, so a byte changed outside the three slots would fail too.
    EXPECT_EQ(imported, exported);
  }
}

TEST(ExportSteps, AnOwnPaletteRecoloursTheImagesOnTheKitRangeThatItLeaves) {
  Bytes kit = SampleKit();
  // The sleeve's slots hold nothing of the kit range here.
  for (const KitSlot& slot : KitSlots(KitImageType::Sleeve)) ApplyKitRange(kit, {slot.Offset, Bytes(slot.Width * slot.Height, 7)});
  struct Case {
    const char* what;
    std::array<std::string, 3> pictures;
    std::optional<KitImageType> own;
    std::vector<KitImageType> recoloured;
  } cases[] = {
      {"the kit's colours", {"f.bmp", "", ""}, std::nullopt, {}},
      {"the front's colours", {"f.bmp", "", ""}, KitImageType::Front, {KitImageType::Back}},
      {"front and back, the back's colours", {"f.bmp", "b.bmp", ""}, KitImageType::Back, {}},
  };
  // An image is listed if a new palette is written and the image itself is not replaced. With no
  // own palette nothing changes colour, and with front and back both replaced no image on the kit
  // range is left.
  for (const Case& c : cases) {
    EXPECT_EQ(ImagesRecolouredBy(ExportRequest{c.pictures, c.own, {}, {}}, kit), c.recoloured) << c.what;
  }
}

TEST(Import, SlotSizes) {
  struct Case {
    int width, height;
    std::optional<std::int32_t> offset;
  } cases[] = {{100, 100, 104}, {25, 25, 23104}, {64, 48, 15672}, {48, 64, std::nullopt}, {100, 99, std::nullopt}};
  // 48 x 64 has as many pixels as 64 x 48 but is no slot, so width and height are not
  // interchangeable. 100 x 99 shows that a near size is not rounded to a slot.
  for (const Case& c : cases) {
    const std::optional<KitSlot> slot = SlotOfSize(c.width, c.height);
    EXPECT_EQ(slot ? std::optional<std::int32_t>(slot->Offset) : std::nullopt, c.offset) << c.width << " x " << c.height;
  }
  EXPECT_EQ(SlotSizes(), "100 x 100, 50 x 50, 25 x 25, 64 x 64, 32 x 32, 16 x 16, 64 x 48, 32 x 24, 16 x 12");
}

TEST(PaletteFile, WrittenAndReadBackGivesTheSameColours) {
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(SampleKit(), palette);
  // One reader takes both formats and tells them apart by the text. The fourth byte of a colour is
  // not compared, as neither format carries it.
  for (const auto& write : {GimpPaletteText, JascPaletteText}) {
    std::vector<RGBQUAD> colours;
    ASSERT_TRUE(ReadPaletteText(write("sample", palette), colours));
    ASSERT_EQ(colours.size(), std::size_t(PaletteEntries));
    for (int i = 0; i < PaletteEntries; ++i) {
      EXPECT_EQ(colours[std::size_t(i)].rgbRed, palette[i].rgbRed);
      EXPECT_EQ(colours[std::size_t(i)].rgbGreen, palette[i].rgbGreen);
      EXPECT_EQ(colours[std::size_t(i)].rgbBlue, palette[i].rgbBlue);
    }
    std::vector<RGBQUAD> range;
    // Of 256 colours the last 64 are taken, so colours[192] becomes range[0].
    ASSERT_TRUE(KitRangeColours(colours, range));
    const KitRange written = KitRangeWrite(SampleKit(), range);
    Bytes kit = SampleKit();
    ApplyKitRange(kit, written);
    EXPECT_EQ(kit, SampleKit()) << "the kit's own colours written back change nothing";
  }
}

TEST(PaletteFile, RefusesWhatIsNoPaletteOrHasAnotherCount) {
  struct Case {
    const char* what;
    std::string text;
    std::string reason;
  } cases[] = {
      {"no palette", "hello\n", "it is neither a GIMP palette (\"GIMP Palette\") nor a JASC palette (\"JASC-PAL\")"},
      {"a GIMP line that is no colour", "GIMP Palette\nName: x\n1 2 3\nred green blue\n",
       "line 4 is not a colour (red green blue, 0 to 255)"},
      {"a colour out of range", "GIMP Palette\n1 2 300\n", "line 2 is not a colour (red green blue, 0 to 255)"},
      {"a JASC file shorter than its count", "JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n",
       "line 3 does not give the number of colours that follow"},
  };
  for (const Case& c : cases) {
    std::vector<RGBQUAD> colours;
    const Outcome read = ReadPaletteText(c.text, colours);
    EXPECT_FALSE(read) << c.what;
    EXPECT_EQ(OutcomeText(read), c.reason) << c.what;
  }
  // No colours, one either side of 64, and one short of 256.
  for (const std::size_t count : {std::size_t(0), std::size_t(63), std::size_t(65), std::size_t(255)}) {
    std::vector<RGBQUAD> range;
    const Outcome taken = KitRangeColours(std::vector<RGBQUAD>(count), range);
    EXPECT_EQ(OutcomeText(taken), "it holds " + std::to_string(count) +
                                " colours; a kit palette takes 256 (entries 192 to 255 are used) or the kit range's 64");
  }
  std::vector<RGBQUAD> range;
  EXPECT_TRUE(KitRangeColours(std::vector<RGBQUAD>(64), range));
}

TEST(Backup, SimpleReplacesTheLastAndNumberedCountsOn) {
  TempDir dir;
  const std::string kit = (dir / "home.fsh").string();
  struct Step {
    KitBackupStyle style;
    Bytes bytes;
    std::string name;
  } steps[] = {
      {KitBackupStyle::Simple, {1}, kit + "~"},     {KitBackupStyle::Simple, {2}, kit + "~"},
      {KitBackupStyle::Numbered, {3}, kit + ".~1~"}, {KitBackupStyle::Numbered, {4}, kit + ".~2~"},
  };
  // The steps share one directory and build on each other: the second overwrites the first's file,
  // and the fourth finds the third's number taken.
  for (const Step& step : steps) {
    std::string name;
    ASSERT_TRUE(BackUpKit(kit, step.bytes, step.style, name));
    EXPECT_EQ(name, step.name);
    EXPECT_EQ(ReadBytes(name), step.bytes);
  }
  // The next number is one above the highest, not the first free one, which would be 3. It is
  // compared as a number, so 10 follows 9.
  WriteBytes(dir / "home.fsh.~9~", {9});
  EXPECT_EQ(KitBackupName(kit, KitBackupStyle::Numbered), kit + ".~10~");
  // The four are home.fsh~ and the numbered 1, 2 and 9. The kit itself was never written, and
  // KitBackupName just works out a name.
  EXPECT_EQ(FilesIn(dir.Path()).size(), 4u) << "no part file is left";
}

}  // namespace
