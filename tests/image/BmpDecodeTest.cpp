// The engine's BMP decoder against Qt's, the window's decoder until the engine had its own:
// every BMP of the fixtures decodes to the same picture, or is refused where Qt refuses it.

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "image/BmpDecode.h"
#include "image/PictureDecode.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::Fixture;

// A picture in colours, four bytes a pixel (red, green, blue, alpha), top row first.
struct Colours {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// Qt widens a field of fewer than 8 bits by shifting alone (a 5-bit white is 248); the
// window stretched such fields of 16-bit pictures over 0..255 behind it.
std::uint8_t Stretched(std::uint8_t value, int bits) {
  if (bits <= 0 || bits >= 8) return value;
  const int top = (1 << bits) - 1;
  return std::uint8_t(((value >> (8 - bits)) * 255 + top / 2) / top);
}

std::optional<QImage> ReadWithQt(const std::filesystem::path& file) {
  QImage image;
  if (!image.load(QString::fromStdString(file.string()), "bmp")) return std::nullopt;
  return image;
}

Colours QtColours(const QImage& read, const std::vector<std::uint8_t>& bytes) {
  const QImage image = read.convertToFormat(QImage::Format_ARGB32);
  Colours out{image.width(), image.height(), {}};
  int bits[4] = {8, 8, 8, 8};
  DecodedPicture ours;
  BmpRefusal refusal;
  const BmpLayout layout = ReadBmpLayout(bytes, bytes.size(), refusal);
  if (layout.BitCount == 16)
    for (int c = 0; c < 4; ++c) bits[c] = std::popcount(layout.Masks[c]);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      out.rgba.insert(out.rgba.end(), {Stretched(std::uint8_t(qRed(p)), bits[0]), Stretched(std::uint8_t(qGreen(p)), bits[1]),
                                       Stretched(std::uint8_t(qBlue(p)), bits[2]),
                                       layout.Masks[3] ? Stretched(std::uint8_t(qAlpha(p)), bits[3]) : std::uint8_t(255)});
    }
  return out;
}

Colours OurColours(const DecodedPicture& picture) {
  Colours out{picture.Width, picture.Height, {}};
  if (!picture.Indexed) {
    out.rgba = picture.Pixels;
    return out;
  }
  for (const std::uint8_t index : picture.Pixels) {
    const RGBQUAD e = ColourOf(picture, index);
    out.rgba.insert(out.rgba.end(), {e.rgbRed, e.rgbGreen, e.rgbBlue, 255});
  }
  return out;
}

std::vector<std::filesystem::path> EveryBmp() {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"bmpsuite/g", "bmpsuite/b", "made/bmp"})
    for (const auto& entry : std::filesystem::directory_iterator(Fixture(folder))) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Where the two part, each for a reason of its own.
// Files cut short: Qt pads the rows it does not find; the engine refuses them, so that a few
// bytes cannot ask for a bitmap of any size.
const std::set<std::string> CutShort = {"badbitssize.bmp", "shortfile.bmp"};
// Qt takes every header of a size it does not know for an OS/2 1.x one, and so reads the
// first 16 bytes of an OS/2 2.x header as a picture of no height.
const std::set<std::string> OnlyTheEngineReads = {"pal8os2v2-sz.bmp"};
// Run-length data that moves over pixels, or stops before the end: Qt leaves the pixels it
// never writes as they happen to be and goes wrong on the rows after a move; the engine
// gives such pixels index 0 and keeps every run where the data puts it
// (RunLengthKeepsToThePicture). Only their sizes are compared.
const std::set<std::string> QtMisreadsRunLength = {"badrle.bmp",    "badrle4.bmp",    "badrle4bis.bmp",
                                                   "badrle4ter.bmp", "badrlebis.bmp", "badrleter.bmp",
                                                   "rletopdown.bmp", "pal8rlecut.bmp", "pal8rletrns.bmp"};

TEST(BmpDecode, EveryFixtureDecodesAsQtReadsIt) {
  int both = 0;
  for (const auto& file : EveryBmp()) {
    const std::string name = file.filename().string();
    SCOPED_TRACE(file.parent_path().filename().string() + "/" + name);
    const std::vector<std::uint8_t> bytes = testsupport::ReadBytes(file);
    DecodedPicture ours;
    const BmpRefusal refusal = DecodeBmp(bytes, ours);
    const std::optional<QImage> qt = ReadWithQt(file);
    if (!qt) {
      EXPECT_EQ(refusal == BmpRefusal::None, OnlyTheEngineReads.count(name) == 1) << "Qt refuses it";
      continue;
    }
    if (refusal != BmpRefusal::None) {
      EXPECT_TRUE(CutShort.count(name)) << "Qt reads it, the engine refuses it (" << int(refusal) << ")";
      EXPECT_EQ(refusal, BmpRefusal::PixelsPastEnd);
      continue;
    }
    ++both;
    ASSERT_EQ(ours.Width, qt->width());
    ASSERT_EQ(ours.Height, qt->height());
    EXPECT_EQ(ours.Indexed, ours.BitCount <= 8);
    if (QtMisreadsRunLength.count(name)) continue;
    if (ours.BitCount == 8) {
      // The index bytes and the table as stored, not only the colours they give.
      ASSERT_EQ(qt->format(), QImage::Format_Indexed8);
      ASSERT_TRUE(ours.Indexed);
      std::vector<std::uint8_t> rows;
      for (int y = 0; y < qt->height(); ++y) rows.insert(rows.end(), qt->constScanLine(y), qt->constScanLine(y) + qt->width());
      EXPECT_EQ(ours.Pixels, rows);
      const QList<QRgb> table = qt->colorTable();
      ASSERT_EQ(ours.Colours.size(), std::size_t(table.size()));
      for (int i = 0; i < table.size(); ++i)
        EXPECT_EQ(qRgb(ours.Colours[i].rgbRed, ours.Colours[i].rgbGreen, ours.Colours[i].rgbBlue), table[i]) << i;
    }
    const Colours want = QtColours(*qt, bytes);
    const Colours got = OurColours(ours);
    int mismatches = 0;
    for (std::size_t i = 0; i < want.rgba.size() && mismatches < 3; ++i)
      if (want.rgba[i] != got.rgba[i] && ++mismatches)
        ADD_FAILURE() << "pixel " << i / 4 << " channel " << i % 4 << ": Qt " << int(want.rgba[i]) << ", engine "
                      << int(got.rgba[i]);
  }
  EXPECT_GE(both, 45) << "the suite's good pictures, most bad ones and the made ones";
}

// The layouts the issue named, each read where its header puts the table and the pixels.
TEST(BmpDecode, LayoutsOfTheMadePictures) {
  struct Case {
    const char* name;
    BmpHeaderKind kind;
    std::uint32_t tableAt, entries, entryBytes;
    std::uint64_t pixelsAt;
    bool topDown;
  };
  const Case cases[] = {
      {"pal8offs.bmp", BmpHeaderKind::Windows, 54, 256, 4, 54 + 1024 + 100, false},
      {"pal8os2v2.bmp", BmpHeaderKind::Os2, 78, 256, 4, 78 + 1024, false},
      {"pal8os2v2-sz.bmp", BmpHeaderKind::Os2, 30, 256, 4, 30 + 1024, false},
      {"pal8os2-offs.bmp", BmpHeaderKind::Core, 26, 256, 3, 26 + 768 + 40, false},
      {"pal8-sz0.bmp", BmpHeaderKind::Windows, 54, 256, 4, 1078, false},
      {"pal8topdown-offs.bmp", BmpHeaderKind::Windows, 122, 64, 4, 122 + 256 + 12, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = testsupport::ReadBytes(Fixture(std::string("made/bmp/") + c.name));
    BmpRefusal refusal;
    const BmpLayout layout = ReadBmpLayout(bytes, bytes.size(), refusal);
    ASSERT_EQ(refusal, BmpRefusal::None);
    EXPECT_EQ(layout.Kind, c.kind);
    EXPECT_EQ(layout.TableAt, c.tableAt);
    EXPECT_EQ(layout.TableEntries, c.entries);
    EXPECT_EQ(layout.EntryBytes, c.entryBytes);
    EXPECT_EQ(layout.PixelsAt, c.pixelsAt);
    EXPECT_EQ(layout.TopDown, c.topDown);
    EXPECT_TRUE(layout.EightBitUncompressed());
    EXPECT_EQ(layout.Width, 31);
    EXPECT_EQ(layout.Height, 17);
  }
}

// Headers that claim more than the file or the memory holds are refused before anything is
// allocated, in the reason's kind.
TEST(BmpDecode, RefusesWhatCannotBeAPicture) {
  const auto with = [](auto change) {
    testsupport::BmpParts parts = testsupport::Bmp8(8, 4);
    change(parts);
    return testsupport::BmpBytes(parts);
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    BmpRefusal refusal;
  };
  std::vector<std::uint8_t> cut = with([](auto&) {});
  cut.resize(cut.size() - 1);
  const Case cases[] = {
      {"no signature", {'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0}, BmpRefusal::NotBmp},
      {"empty", {}, BmpRefusal::NotBmp},
      {"a header of 20 bytes cut at 18", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0}, BmpRefusal::Damaged},
      {"rows cut by a byte", cut, BmpRefusal::PixelsPastEnd},
      {"2 planes", with([](auto& p) { p.info.biPlanes = 2; }), BmpRefusal::NotBmp},
      {"7 bits", with([](auto& p) { p.info.biBitCount = 7; }), BmpRefusal::NotBmp},
      {"run-length 4 on 8 bits", with([](auto& p) { p.info.biCompression = BI_RLE4; }), BmpRefusal::NotBmp},
      {"no width", with([](auto& p) { p.info.biWidth = 0; }), BmpRefusal::NotBmp},
      {"a negative width", with([](auto& p) { p.info.biWidth = -8; }), BmpRefusal::NotBmp},
      {"300 colours", with([](auto& p) { p.info.biClrUsed = 300; }), BmpRefusal::Damaged},
      {"a table past the end",
       with([](auto& p) {
         p.colourTable.resize(8);
         p.file.bfOffBits = 62;
         p.pixels.clear();
       }),
       BmpRefusal::Damaged},
      {"a huge true-colour picture of few bytes",
       with([](auto& p) {
         p.info.biBitCount = 24;
         p.info.biWidth = 40000;
         p.info.biHeight = 40000;
       }),
       BmpRefusal::PixelsPastEnd},
      {"a huge run-length picture",
       with([](auto& p) {
         p.info.biCompression = BI_RLE8;
         p.info.biWidth = 40000;
         p.info.biHeight = 40000;
       }),
       BmpRefusal::RunLengthTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DecodedPicture picture;
    EXPECT_EQ(DecodeBmp(c.bytes, picture), c.refusal);
    EXPECT_TRUE(picture.Pixels.empty());
  }
}

// Run-length data that moves past the picture's edge, or stops before its end, fills what
// it reaches and leaves index 0 elsewhere.
TEST(BmpDecode, RunLengthKeepsToThePicture) {
  testsupport::BmpParts parts = testsupport::Bmp8(4, 2);
  parts.info.biCompression = BI_RLE8;
  // Bottom row: 6 pixels of 5 (two past the edge); a move off the picture; the end.
  parts.pixels = {6, 5, 0, 2, 9, 9, 3, 7, 0, 1};
  parts.info.biSizeImage = std::uint32_t(parts.pixels.size());
  DecodedPicture picture;
  ASSERT_EQ(DecodeBmp(testsupport::BmpBytes(parts), picture), BmpRefusal::None);
  EXPECT_EQ(picture.Pixels, (std::vector<std::uint8_t>{0, 0, 0, 0, 5, 5, 5, 5}));
  parts.pixels = {2, 4, 0, 3, 1, 2};  // a literal run of 3 cut short
  DecodedPicture cut;
  ASSERT_EQ(DecodeBmp(testsupport::BmpBytes(parts), cut), BmpRefusal::None);
  EXPECT_EQ(cut.Pixels, (std::vector<std::uint8_t>{0, 0, 0, 0, 4, 4, 1, 2}));
}

}  // namespace

namespace {

// What Qt's PNG reader (libpng) gives, in the engine's terms: 16-bit channels rounded to the
// nearest of 256 levels.
std::vector<std::uint8_t> QtRgba(const QImage& read) {
  std::vector<std::uint8_t> rgba;
  const bool wide = read.depth() == 64 || read.format() == QImage::Format_Grayscale16;
  const QImage image = read.convertToFormat(wide ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
  for (int y = 0; y < image.height(); ++y) {
    if (!wide) {
      rgba.insert(rgba.end(), image.constScanLine(y), image.constScanLine(y) + 4 * image.width());
      continue;
    }
    const auto* row = reinterpret_cast<const std::uint16_t*>(image.constScanLine(y));
    for (int i = 0; i < 4 * image.width(); ++i) rgba.push_back(std::uint8_t((row[i] * 255u + 32767u) / 65535u));
  }
  return rgba;
}

TEST(PictureDecode, EveryPngOfTheSetDecodesAsLibpngReadsIt) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Fixture("made/png"))) {
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    const auto bytes = testsupport::ReadBytes(entry.path());
    DecodedPicture picture;
    Outcome why;
    ASSERT_EQ(DecodePicture(bytes, "p.png", picture, why), PictureDecoded::Decoded) << OutcomeText(why);
    EXPECT_FALSE(picture.Indexed);
    QImage qt;
    ASSERT_TRUE(qt.load(QString::fromStdString(entry.path().string())));
    ASSERT_EQ(picture.Width, qt.width());
    ASSERT_EQ(picture.Height, qt.height());
    EXPECT_EQ(picture.Pixels, QtRgba(qt));
  }
  EXPECT_EQ(files, 10);
}

// JPEG decoders differ in their rounding: the engine's is stb_image's on every machine, and
// stays close to libjpeg's.
TEST(PictureDecode, JpegStaysCloseToLibjpeg) {
  QImage drawn(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) drawn.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(drawn.save(&buffer, "JPEG", 90));
  const std::vector<std::uint8_t> bytes(jpeg.begin(), jpeg.end());
  DecodedPicture picture;
  Outcome why;
  ASSERT_EQ(DecodePicture(bytes, "p.jpg", picture, why), PictureDecoded::Decoded) << OutcomeText(why);
  const QImage qt = QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_RGBA8888);
  ASSERT_EQ(picture.Width, 64);
  ASSERT_EQ(picture.Height, 48);
  int worst = 0;
  for (int y = 0; y < 48; ++y)
    for (int i = 0; i < 64 * 4; ++i)
      worst = std::max(worst, std::abs(int(picture.Pixels[std::size_t(y) * 256 + std::size_t(i)]) - int(qt.constScanLine(y)[i])));
  EXPECT_LE(worst, 24);
}

TEST(PictureDecode, RefusalsSayWhyAndNothingHugeIsAllocated) {
  const auto png = testsupport::ReadBytes(Fixture("made/png/rgb8.png"));
  std::vector<std::uint8_t> huge = png;
  // IHDR's width and height at 16 and 20: 100000 x 100000.
  for (const std::size_t at : {16, 20}) {
    huge[at] = 0, huge[at + 1] = 0x01, huge[at + 2] = 0x86, huge[at + 3] = 0xA0;
  }
  const std::vector<std::uint8_t> cut(png.begin(), png.begin() + 60);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    PictureDecoded result;
    std::string why;
  };
  const Case cases[] = {
      {"a huge PNG", huge, PictureDecoded::Refused, "Cannot convert p: the picture is too large (100000 x 100000)."},
      {"a cut PNG", cut, PictureDecoded::Refused, "Cannot load p: its PNG data is damaged"},
      {"a cut BMP", {'B', 'M', 0, 0}, PictureDecoded::Refused, "Cannot load p: the file is damaged (its headers are not valid)."},
      {"a GIF", {'G', 'I', 'F', '8', '9', 'a'}, PictureDecoded::NotRead, ""},
      {"nothing", {}, PictureDecoded::NotRead, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DecodedPicture picture;
    Outcome why;
    EXPECT_EQ(DecodePicture(c.bytes, "p", picture, why), c.result);
    EXPECT_EQ(OutcomeText(why).substr(0, c.why.size()), c.why);
    EXPECT_TRUE(picture.Pixels.empty());
  }
}

}  // namespace
