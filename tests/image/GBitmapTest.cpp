/*
 * Checks that 8-bit BMP files and streams load into a GBitmap and are written back in one fixed
 * layout: 14 bytes of file header, 40 of information header, 1024 of colour table, pixels from
 * 1078. Input is built in memory or taken from the bmpsuite fixtures, loaded, and the record's
 * parts are compared with slices of the source bytes. File loads go through a helper that turns a
 * refusal into a message box, which a recorder catches; stream loads report failure by null pixels
 * alone. The last test walks two whole fixture folders against a table of expected outcomes.
 */
#include "image/GBitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "platform/Seams.h"
#include "platform/Stream.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"

using namespace testsupport;

namespace {

// The result has count bytes whatever the source holds: bytes past its end come out as 0. Tests
// rely on this where a colour table runs past the end of the file and the loaded palette must be
// zero there.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t from,
                                std::size_t count) {
  std::vector<std::uint8_t> out(count, 0);
  for (std::size_t i = 0; i < count && from + i < bytes.size(); ++i) out[i] = bytes[from + i];
  return out;
}

std::vector<std::uint8_t> PaletteBytesOf(const GBitmap& image) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(image.Palette);
  return {p, p + PaletteBytes};
}

// The length comes from biSizeImage, so the header must match the buffer. Tests assert that Pixels
// is not null before calling this, since a refused load can leave a size in the header with no
// pixels behind it.
std::vector<std::uint8_t> PixelsOf(const GBitmap& image) {
  return {image.Pixels.get(), image.Pixels.get() + image.InfoHeader.biSizeImage};
}

// The load's read with its refusal in a box, as the window shows it.
void ReadBitmapFile(GBitmap& image, const std::string& fileName) {
  // Outcomes of other kinds pass without a box, which is how a missing file stays silent.
  const Outcome read = LoadBitmapFile(image, fileName);
  if (read.Kind == OutcomeKind::NotEightBit || read.Kind == OutcomeKind::Refused)
    ShowMessageBox(OutcomeText(read), ErrorCaption, MB_OK | MB_ICONSTOP);
}

std::vector<std::uint8_t> Written(const GBitmap& image) {
  TMemoryStream stream;
  WriteBitmapStream(image, stream);
  return {stream.Memory(), stream.Memory() + stream.Size()};
}

// GoogleTest builds a new fixture for each test, so the folder, the recorded boxes and the record
// start fresh. Within one test they are shared, so loops clear the boxes and use a record of their
// own.
class BitmapFileTest : public ::testing::Test {
protected:
  std::filesystem::path Save(const std::vector<std::uint8_t>& bytes, const std::string& name = "p.bmp") {
    const auto path = dir / name;
    WriteBytes(path, bytes);
    return path;
  }
  TempDir dir;
  MessageBoxRecorder boxes;
  GBitmap image;
};

}  // namespace

TEST(GBitmapRecord, StartsWithoutPixelsAndReleasesTwice) {
  GBitmap image;
  EXPECT_EQ(image.Pixels, nullptr);
  // Releasing a record that never had pixels must be harmless, as must the second of two releases
  // below.
  ReleasePixels(image);
  EXPECT_EQ(image.Pixels, nullptr);

  image.InfoHeader.biSizeImage = 4;
  image.Pixels.reset(new std::uint8_t[4]{1, 2, 3, 4});
  image.Palette[7].rgbRed = 9;
  ReleasePixels(image);
  ReleasePixels(image);
  EXPECT_EQ(image.Pixels, nullptr);
  EXPECT_EQ(image.InfoHeader.biSizeImage, 4u);  // headers and colours are untouched
  EXPECT_EQ(image.Palette[7].rgbRed, 9);
}

TEST_F(BitmapFileTest, CommonLayoutRoundTripsByteForByte) {
  auto bytes = BmpBytes(Bmp8(5, 3));  // row fill 3
  bytes.insert(bytes.end(), {0xDE, 0xAD});  // trailing bytes are not part of the image
  ReadBitmapFile(image, Save(bytes).string());
  ASSERT_NE(image.Pixels, nullptr);
  EXPECT_TRUE(boxes.shown.empty());
  // Five pixels and three fill bytes make rows of 8, so the image ends at 1078 + 24 = 1102 and the
  // two added bytes are not written. Comparing from byte 0 also shows that the writer leaves
  // headers already in this layout unchanged.
  EXPECT_EQ(Written(image), Slice(bytes, 0, PixelOffset + 8 * 3));
}

TEST_F(BitmapFileTest, RefusesOtherDepthsAndCompressionKeepingHeaders) {
  // One file fails on its depth, the other on its compression although it has 8 bits a pixel; both
  // get the same text.
  for (const char* name : {"g/rgb24.bmp", "g/pal8rle.bmp"}) {
    SCOPED_TRACE(name);
    GBitmap refused;
    boxes.shown.clear();
    const auto path = Fixture(std::string("bmpsuite/") + name);
    const auto bytes = ReadBytes(path);
    ReadBitmapFile(refused, path.string());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Only 8 bit images.May not work properly");
    EXPECT_EQ(boxes.shown[0].caption, "Error");
    EXPECT_EQ(boxes.shown[0].flags, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(refused.Pixels, nullptr);
    // A refused file still fills the headers and the palette: the record holds bytes 0 to 53 as
    // read and the 1024 bytes after them, whatever those mean in a file of another depth.
    EXPECT_EQ(std::memcmp(&refused.FileHeader, bytes.data(), 14), 0);
    EXPECT_EQ(std::memcmp(&refused.InfoHeader, bytes.data() + 14, 40), 0);
    EXPECT_EQ(PaletteBytesOf(refused), Slice(bytes, 54, 1024));
  }
}

TEST_F(BitmapFileTest, SixteenEntryTableTakesTheFollowingBytesAsTheRestOfTheTable) {
  auto parts = Bmp8(4, 2);
  parts.info.biClrUsed = 16;
  parts.file.bfOffBits = 54 + 16 * 4;  // 118
  parts.colourTable.resize(16 * 4);
  const auto bytes = BmpBytes(parts);
  ReadBitmapFile(image, Save(bytes).string());
  ASSERT_NE(image.Pixels, nullptr);
  // The palette is 64 bytes of table, then the 8 pixel bytes at 118 to 125, then 952 zeros. The
  // load is accepted because the 16 colours the header declares are all in the file, unlike in the
  // next test.
  EXPECT_EQ(PaletteBytesOf(image), Slice(bytes, 54, 1024));  // past the file end: 0
  EXPECT_EQ(PixelsOf(image), parts.pixels);
}

// A table of 256 colours (biClrUsed 0) of which the file holds two: the preview could show
// none of the picture, so it is damaged, not a picture of colours made up.
TEST_F(BitmapFileTest, AColourTablePastTheEndOfTheFileIsRefusedAsDamaged) {
  auto parts = Bmp8(4, 1);
  parts.colourTable.resize(8);
  parts.file.bfOffBits = 62;
  const auto path = Save(BmpBytes(parts));
  ReadBitmapFile(image, path.string());
  EXPECT_EQ(image.Pixels, nullptr);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Cannot load " + path.string() +
                                     ": the file is damaged (its headers or colour table run past the end of the file).");
}

TEST_F(BitmapFileTest, LargerInformationHeadersKeepTheirColours) {
  GBitmap reference;
  ReadBitmapFile(reference, Fixture("bmpsuite/g/pal8.bmp").string());
  ASSERT_NE(reference.Pixels, nullptr);
  for (const char* name : {"g/pal8v4.bmp", "g/pal8v5.bmp"}) {
    SCOPED_TRACE(name);
    GBitmap v;
    ReadBitmapFile(v, Fixture(std::string("bmpsuite/") + name).string());
    ASSERT_NE(v.Pixels, nullptr);
    // Only the 252 real colours are compared. In the reference file the pixels begin at 54 + 1008
    // = 1062, so its last four entries hold 16 pixel bytes, while the larger headers' files must
    // give zeros there.
    EXPECT_EQ(std::memcmp(v.Palette, reference.Palette, 252 * 4), 0);
    for (int n = 252; n < 256; ++n) EXPECT_EQ(std::memcmp(&v.Palette[n], "\0\0\0\0", 4), 0);
    EXPECT_EQ(PixelsOf(v), PixelsOf(reference));

    // Written out, the headers say where the table and the pixels now are.
    const auto out = Written(v);
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER ih;
    std::memcpy(&fh, out.data(), 14);
    std::memcpy(&ih, out.data() + 14, 40);
    // The file header is packed, so its fields are copied into a temporary before EXPECT_EQ binds
    // a reference to them. The offset is 54 + 1024, and the size adds 64 rows of 128 bytes.
    EXPECT_EQ(std::uint32_t{fh.bfOffBits}, 1078u);
    EXPECT_EQ(std::uint32_t{fh.bfSize}, 1078u + 8192u);
    EXPECT_EQ(ih.biSize, 40u);
    EXPECT_EQ(ih.biClrUsed, 256u);
    EXPECT_EQ(Slice(out, 54, 1024), PaletteBytesOf(v));
    EXPECT_EQ(Slice(out, 1078, 8192), PixelsOf(v));
    EXPECT_EQ(out.size(), 1078u + 8192u);
  }
}

TEST_F(BitmapFileTest, PixelsComeFromTheirOffsetWhateverTheTableSays) {
  // pal8.bmp: 252 colours, pixels at 1062; the table is still the 1024 bytes at 54.
  const auto path = Fixture("bmpsuite/g/pal8.bmp");
  const auto bytes = ReadBytes(path);
  ReadBitmapFile(image, path.string());
  ASSERT_NE(image.Pixels, nullptr);
  EXPECT_EQ(PaletteBytesOf(image), Slice(bytes, 54, 1024));
  EXPECT_EQ(PixelsOf(image), Slice(bytes, 1062, 8192));
  const auto out = Written(image);
  // The pixels move 16 bytes on, from 1062 to 1078, because the written table always has its full
  // 1024 bytes.
  EXPECT_EQ(Slice(out, 1078, 8192), Slice(bytes, 1062, 8192));
}

TEST_F(BitmapFileTest, TopDownRowsStayInFileOrder) {
  const auto path = Fixture("bmpsuite/g/pal8topdown.bmp");
  const auto bytes = ReadBytes(path);
  ReadBitmapFile(image, path.string());
  ASSERT_NE(image.Pixels, nullptr);
  // The sign must survive the load: it alone tells later code that the first row in memory is the
  // top one. The pixel size still comes from 64 rows.
  EXPECT_EQ(image.InfoHeader.biHeight, -64);
  EXPECT_EQ(PixelsOf(image), Slice(bytes, 1062, 8192));
}

TEST_F(BitmapFileTest, ZeroSizeImageGetsItsRealPixelSize) {
  const auto path = Fixture("bmpsuite/g/pal8-0.bmp");
  const auto bytes = ReadBytes(path);
  ReadBitmapFile(image, path.string());
  ASSERT_NE(image.Pixels, nullptr);
  // The computed size has to be stored in the header, since PixelsOf takes its length from there.
  // Each row is 127 pixels and one fill byte.
  EXPECT_EQ(image.InfoHeader.biSizeImage, (127u + 1u) * 64u);
  EXPECT_EQ(PixelsOf(image), Slice(bytes, 1078, 8192));
}

TEST_F(BitmapFileTest, PixelDataPastTheEndIsRefusedAsDamaged) {
  struct Case {
    const char* name;
    std::uint32_t sizeImage;
    // The file is 1078 + 64 = 1142 bytes. Added to the offset in 32 bits, the first size would
    // wrap round to 1062 and seem to fit, so this case also guards the width of that sum. The
    // second case leaves 59 of the 64 pixel bytes.
    std::size_t cut;  // bytes taken off the end
  } cases[] = {
      {"short.bmp", 0xFFFFFFF0u, 0},  // a size far beyond the file: nothing is allocated
      {"cut.bmp", 0, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.shown.clear();
    auto parts = Bmp8(8, 8);
    // Zero keeps the size the builder set.
    if (c.sizeImage) parts.info.biSizeImage = c.sizeImage;
    auto bytes = BmpBytes(parts);
    bytes.resize(bytes.size() - c.cut);
    const auto path = Save(bytes, c.name);
    GBitmap damaged;
    ReadBitmapFile(damaged, path.string());
    EXPECT_EQ(damaged.Pixels, nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "Error");
    EXPECT_NE(boxes.shown[0].text.find("Cannot load " + path.string() + ": "), std::string::npos)
        << boxes.shown[0].text;
    EXPECT_NE(boxes.shown[0].text.find("damaged"), std::string::npos);
  }
}

TEST_F(BitmapFileTest, MissingFileLeavesTheRecordAndSaysNothing) {
  // A mark to show that the record is not even cleared when the file cannot be opened.
  image.InfoHeader.biWidth = 77;
  ReadBitmapFile(image, (dir / "none.bmp").string());
  EXPECT_EQ(image.InfoHeader.biWidth, 77);
  EXPECT_EQ(image.Pixels, nullptr);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST(BitmapStream, ReadsWhatWasWritten) {
  const auto bytes = BmpBytes(Bmp8(25, 25));
  TMemoryStream in;
  in.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position at the end, so it must go back to the start before the read.
  in.SetPosition(0);
  GBitmap image;
  ReadBitmapStream(image, in);
  ASSERT_NE(image.Pixels, nullptr);
  EXPECT_EQ(Written(image), bytes);
}

TEST(BitmapStream, ShortStreamGivesNoPixelsAndNoMessage) {
  MessageBoxRecorder boxes;
  auto bytes = BmpBytes(Bmp8(25, 25));
  // One missing byte of the last row is enough: no partly filled picture may be returned.
  bytes.resize(bytes.size() - 1);
  TMemoryStream in;
  in.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  in.SetPosition(0);
  GBitmap image;
  ReadBitmapStream(image, in);
  EXPECT_EQ(image.Pixels, nullptr);
  EXPECT_TRUE(boxes.shown.empty());
}

// Every file of the suite goes through the reader: accepted, refused as not 8-bit, or
// refused as damaged.
TEST(BitmapSuite, EveryFileEndsInAKnownOutcome) {
  // Inside this test the enum hides the loader's Outcome type; ReadBitmapFile, defined above,
  // still uses the latter.
  enum Outcome { Accepted, NotEightBit, Damaged };
  const std::map<std::string, Outcome> expected = {
      {"g/pal1.bmp", NotEightBit},          {"g/pal1bg.bmp", NotEightBit},
      {"g/pal1wb.bmp", NotEightBit},        {"g/pal4.bmp", NotEightBit},
      {"g/pal4gs.bmp", NotEightBit},        {"g/pal4rle.bmp", NotEightBit},
      {"g/pal8-0.bmp", Accepted},           {"g/pal8.bmp", Accepted},
      {"g/pal8gs.bmp", Accepted},           {"g/pal8nonsquare.bmp", Accepted},
      {"g/pal8os2.bmp", Accepted},          {"g/pal8rle.bmp", NotEightBit},
      {"g/pal8topdown.bmp", Accepted},      {"g/pal8v4.bmp", Accepted},
      {"g/pal8v5.bmp", Accepted},           {"g/pal8w124.bmp", Accepted},
      {"g/pal8w125.bmp", Accepted},         {"g/pal8w126.bmp", Accepted},
      {"g/rgb16-565.bmp", NotEightBit},     {"g/rgb16-565pal.bmp", NotEightBit},
      {"g/rgb16.bmp", NotEightBit},         {"g/rgb16bfdef.bmp", NotEightBit},
      {"g/rgb24.bmp", NotEightBit},         {"g/rgb24pal.bmp", NotEightBit},
      {"g/rgb32.bmp", NotEightBit},         {"g/rgb32bf.bmp", NotEightBit},
      {"g/rgb32bfdef.bmp", NotEightBit},    {"b/badbitcount.bmp", NotEightBit},
      {"b/badbitssize.bmp", NotEightBit},   {"b/baddens1.bmp", NotEightBit},
      {"b/baddens2.bmp", NotEightBit},      {"b/badfilesize.bmp", NotEightBit},
      {"b/badheadersize.bmp", NotEightBit}, {"b/badpalettesize.bmp", Damaged},
      {"b/badplanes.bmp", NotEightBit},     {"b/badrle.bmp", NotEightBit},
      {"b/badrle4.bmp", NotEightBit},       {"b/badrle4bis.bmp", NotEightBit},
      {"b/badrle4ter.bmp", NotEightBit},    {"b/badrlebis.bmp", NotEightBit},
      {"b/badrleter.bmp", NotEightBit},     {"b/badwidth.bmp", NotEightBit},
      {"b/pal8badindex.bmp", Accepted},     {"b/reallybig.bmp", NotEightBit},
      {"b/rgb16-880.bmp", NotEightBit},     {"b/rletopdown.bmp", NotEightBit},
      {"b/shortfile.bmp", NotEightBit},
  };
  std::size_t seen = 0;
  for (const char* folder : {"g", "b"}) {
    for (const auto& entry : std::filesystem::directory_iterator(Fixture(std::string("bmpsuite/") + folder))) {
      const std::string name = std::string(folder) + "/" + entry.path().filename().string();
      SCOPED_TRACE(name);
      const auto it = expected.find(name);
      // A file added to the folders needs an entry in the table, or the test stops here.
      ASSERT_NE(it, expected.end()) << "no expected outcome for this file";
      ++seen;
      // A new recorder and record for each file, so that no box or pixels carry over from the one
      // before.
      MessageBoxRecorder boxes;
      GBitmap image;
      ReadBitmapFile(image, entry.path().string());
      switch (it->second) {
        case Accepted:
          EXPECT_NE(image.Pixels, nullptr);
          EXPECT_TRUE(boxes.shown.empty());
          // The sum is taken in 64 bits so that a large offset or size cannot wrap and pass.
          EXPECT_LE(std::uint64_t{image.FileHeader.bfOffBits} + image.InfoHeader.biSizeImage,
                    std::filesystem::file_size(entry.path()));
          break;
        case NotEightBit:
          EXPECT_EQ(image.Pixels, nullptr);
          ASSERT_EQ(boxes.shown.size(), 1u);
          EXPECT_EQ(boxes.shown[0].text, EightBitOnlyText);
          break;
        case Damaged:
          EXPECT_EQ(image.Pixels, nullptr);
          ASSERT_EQ(boxes.shown.size(), 1u);
          EXPECT_NE(boxes.shown[0].text.find("damaged"), std::string::npos);
          break;
      }
    }
  }
  // Names within the folders are unique, so equal counts mean that no expected file was absent.
  EXPECT_EQ(seen, expected.size());
}
