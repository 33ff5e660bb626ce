// The preview's decoder: every good BMP of the suite, the bad ones, and files that are no
// BMP at all.

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <utility>
#include <tuple>

#include "image/GBitmap.h"
#include "kit/LoadPicture.h"
#include "image/BitmapLoad.h"
#include "platform/Graphics.h"
#include "platform/Stream.h"
#include "platform/SysUtils.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::Fixture;

struct GoodFile {
  const char* name;
  const char* reference;  // below bmpsuite/reference, or nullptr
  bool eightBit;
};

const GoodFile GoodFiles[] = {
    {"pal1.bmp", "pal1.png", false},       {"pal1bg.bmp", "pal1bg.png", false},
    {"pal1wb.bmp", "pal1.png", false},     {"pal4.bmp", "pal4.png", false},
    {"pal4gs.bmp", "pal4gs.png", false},   {"pal4rle.bmp", "pal4.png", false},
    {"pal8-0.bmp", "pal8.png", true},      {"pal8.bmp", "pal8.png", true},
    {"pal8gs.bmp", "pal8gs.png", true},    {"pal8nonsquare.bmp", nullptr, true},
    {"pal8os2.bmp", "pal8.png", true},     {"pal8rle.bmp", "pal8.png", true},
    {"pal8topdown.bmp", "pal8.png", true}, {"pal8v4.bmp", "pal8.png", true},
    {"pal8v5.bmp", "pal8.png", true},      {"pal8w124.bmp", "pal8w124.png", true},
    {"pal8w125.bmp", "pal8w125.png", true}, {"pal8w126.bmp", "pal8w126.png", true},
    {"rgb16-565.bmp", "rgb16-565.png", false}, {"rgb16-565pal.bmp", "rgb16-565.png", false},
    {"rgb16.bmp", "rgb16.png", false},     {"rgb16bfdef.bmp", "rgb16.png", false},
    {"rgb24.bmp", "rgb24.png", false},     {"rgb24pal.bmp", "rgb24.png", false},
    {"rgb32.bmp", "rgb24.png", false},     {"rgb32bf.bmp", "rgb24.png", false},
    {"rgb32bfdef.bmp", "rgb24.png", false},
};

void PrintTo(const GoodFile& file, std::ostream* out) { *out << file.name; }

std::string Describe(const testing::TestParamInfo<GoodFile>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class GoodBmp : public testing::TestWithParam<GoodFile> {};

TEST_P(GoodBmp, DecodesAndLooksLikeItsReference) {
  const GoodFile& file = GetParam();
  TBitmap bitmap;
  ASSERT_NO_THROW(LoadBitmapPicture(bitmap, Fixture(std::string("bmpsuite/g/") + file.name).string()));
  EXPECT_EQ(bitmap.PixelFormat(), file.eightBit ? pf8bit : pf24bit);
  ASSERT_FALSE(bitmap.Empty());
  if (!file.reference) return;

  const QImage reference(QString::fromStdString(
      Fixture(std::string("bmpsuite/reference/") + file.reference).string()));
  ASSERT_FALSE(reference.isNull());
  ASSERT_EQ(bitmap.Width(), reference.width());
  ASSERT_EQ(bitmap.Height(), reference.height());
  int mismatches = 0;
  for (int y = 0; y < reference.height(); ++y)
    for (int x = 0; x < reference.width(); ++x) {
      const QRgb want = reference.pixel(x, y);
      if (bitmap.Canvas()->Pixels(x, y) != RGB(qRed(want), qGreen(want), qBlue(want)) &&
          mismatches++ < 3)
        ADD_FAILURE() << file.name << " differs at " << x << "," << y;
    }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Suite, GoodBmp, testing::ValuesIn(GoodFiles), Describe);

// Each bad file is refused with an Exception or decodes to something harmless that can be
// drawn like any picture.
TEST(BadBmp, RefusedOrHarmless) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Fixture("bmpsuite/b"))) {
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    TBitmap bitmap;
    try {
      LoadBitmapPicture(bitmap, entry.path().string());
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), InvalidBitmapText);
      EXPECT_TRUE(bitmap.Empty());
      continue;
    }
    EXPECT_LE(std::int64_t(bitmap.Width()) * bitmap.Height() * bitmap.BytesPerPixel(), MaxBitmapBytes);
    TBitmap target;
    target.SetWidth(100);
    target.SetHeight(100);
    target.SetPixelFormat(pf8bit);
    target.Canvas()->StretchDraw(Rect(0, 0, 100, 100), bitmap);
  }
  EXPECT_GT(files, 10);
}

TEST(BadBmp, HugeDimensionsAreRefused) {
  TBitmap bitmap;
  EXPECT_THROW(LoadBitmapPicture(bitmap, Fixture("bmpsuite/b/reallybig.bmp").string()), Exception);
  EXPECT_TRUE(bitmap.Empty());
}

TEST(NotABmp, TextMissingAndEmptyFiles) {
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "notes.bmp", {'h', 'e', 'l', 'l', 'o', '\n'});
  testsupport::WriteBytes(dir / "empty.bmp", {});
  const std::string missing = (dir / "missing.bmp").string();

  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {(dir / "notes.bmp").string(), InvalidBitmapText},
      {(dir / "empty.bmp").string(), InvalidBitmapText},
      {missing, CannotOpenFileMessage(missing)},
      {dir.Path().string(), CannotOpenFileMessage(dir.Path().string())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TBitmap bitmap;
    try {
      LoadBitmapPicture(bitmap, c.path);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_NE(CannotOpenFileMessage(missing).find(missing), std::string::npos);
}

TEST(NotABmp, FailedLoadKeepsThePicture) {
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "notes.bmp", {'n', 'o'});
  TBitmap bitmap;
  LoadBitmapPicture(bitmap, Fixture("bmpsuite/g/pal8.bmp").string());
  const TPalette palette = bitmap.Palette();
  const std::vector<std::uint8_t> top(bitmap.ScanLine(0), bitmap.ScanLine(0) + bitmap.Width());
  EXPECT_THROW(LoadBitmapPicture(bitmap, (dir / "notes.bmp").string()), Exception);
  EXPECT_EQ(bitmap.Width(), 127);
  EXPECT_EQ(bitmap.Height(), 64);
  EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
  EXPECT_EQ(bitmap.Palette(), palette);
  EXPECT_EQ(std::vector<std::uint8_t>(bitmap.ScanLine(0), bitmap.ScanLine(0) + 127), top);
}

// An 8-bit picture keeps its index bytes even where its table holds a colour twice.
TEST(EightBit, KeepsIndicesAndDuplicateEntries) {
  testsupport::BmpParts parts = testsupport::Bmp8(6, 3);
  for (int n : {1, 5, 7}) {  // entries 1, 5 and 7 all pure red
    parts.colourTable[4 * n] = 0;
    parts.colourTable[4 * n + 1] = 0;
    parts.colourTable[4 * n + 2] = 255;
  }
  testsupport::TempDir dir;
  // No .bmp extension: the decoder does not look at it.
  testsupport::WriteBytes(dir / "picture.dat", testsupport::BmpBytes(parts));

  TBitmap bitmap;
  LoadBitmapPicture(bitmap, (dir / "picture.dat").string());
  ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
  ASSERT_EQ(bitmap.Width(), 6);
  ASSERT_EQ(bitmap.Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x)  // the file's rows are bottom row first
      EXPECT_EQ(bitmap.ScanLine(y)[x], (x + (2 - y)) % 256) << x << "," << y;
  for (int n = 0; n < PaletteSize; ++n) {
    const bool red = n == 1 || n == 5 || n == 7;
    const TPaletteEntry want = red ? TPaletteEntry{255, 0, 0}
                                   : TPaletteEntry{std::uint8_t(n), std::uint8_t(n), std::uint8_t(n)};
    EXPECT_EQ(bitmap.Palette()[n], want) << n;
  }
}

TEST(EightBit, ShortTableIsFilledWithBlack) {
  TBitmap bitmap;
  LoadBitmapPicture(bitmap, Fixture("bmpsuite/g/pal8.bmp").string());  // 252 entries
  for (int n = 252; n < PaletteSize; ++n) EXPECT_EQ(bitmap.Palette()[n], TPaletteEntry{}) << n;
  EXPECT_NE(bitmap.Palette()[1], TPaletteEntry{});
}

TEST(Stream, DecodesFromTheCurrentPosition) {
  const std::vector<std::uint8_t> junk = {'x', 'y', 'z'};
  const std::vector<std::uint8_t> bmp = testsupport::BmpBytes(testsupport::Bmp8(4, 2));
  TMemoryStream stream;
  stream.Write(junk.data(), std::int64_t(junk.size()));
  stream.Write(bmp.data(), std::int64_t(bmp.size()));
  stream.SetPosition(std::int64_t(junk.size()));
  TBitmap bitmap;
  LoadBitmapPicture(bitmap, stream);
  EXPECT_EQ(bitmap.Width(), 4);
  EXPECT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.PixelFormat(), pf8bit);

  TMemoryStream empty;
  EXPECT_THROW(LoadBitmapPicture(bitmap, empty), Exception);
  EXPECT_EQ(bitmap.Width(), 4);
}

}  // namespace

namespace {

// What Qt's own reader makes of an 8-bit file, in the bitmap's terms.
struct QtView {
  int width = 0, height = 0;
  TPalette palette{};
  std::vector<std::uint8_t> rows;
};

std::optional<QtView> ReadWithQt(const std::filesystem::path& file) {
  QImage image;
  if (!image.load(QString::fromStdString(file.string()), "bmp") || image.format() != QImage::Format_Indexed8)
    return std::nullopt;
  QtView view{image.width(), image.height(), {}, {}};
  const QList<QRgb> table = image.colorTable();
  for (int i = 0; i < std::min<int>(PaletteSize, int(table.size())); ++i)
    view.palette[i] = {std::uint8_t(qRed(table[i])), std::uint8_t(qGreen(table[i])), std::uint8_t(qBlue(table[i]))};
  for (int y = 0; y < image.height(); ++y)
    view.rows.insert(view.rows.end(), image.constScanLine(y), image.constScanLine(y) + image.width());
  return view;
}

void ExpectSameAsQt(const TBitmap& bitmap, const QtView& qt) {
  ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
  ASSERT_EQ(bitmap.Width(), qt.width);
  ASSERT_EQ(bitmap.Height(), qt.height);
  EXPECT_EQ(bitmap.Palette(), qt.palette);
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < bitmap.Height(); ++y) rows.insert(rows.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width());
  EXPECT_EQ(rows, qt.rows);
}

// bfOffBits of a BMP file.
std::size_t PixelsAt(const std::vector<std::uint8_t>& bytes) {
  return std::size_t(bytes[10]) | std::size_t(bytes[11]) << 8 | std::size_t(bytes[12]) << 16 |
         std::size_t(bytes[13]) << 24;
}

// Every 8-bit picture decodes to what Qt's reader makes of it, from a file and from a
// stream, into a fresh bitmap and into one that already holds a picture of its size.
TEST(EightBit, DecodesAsQtReadsIt) {
  testsupport::TempDir dir;
  std::vector<std::filesystem::path> files;
  for (const char* name : {"g/pal8.bmp", "g/pal8-0.bmp", "g/pal8gs.bmp", "g/pal8nonsquare.bmp", "g/pal8os2.bmp",
                           "g/pal8topdown.bmp", "g/pal8v4.bmp", "g/pal8v5.bmp", "g/pal8w124.bmp", "g/pal8w125.bmp",
                           "g/pal8w126.bmp", "b/pal8badindex.bmp"})
    files.push_back(Fixture(std::string("bmpsuite/") + name));
  // Row fill of 1, 2 and 3 bytes, top-down rows, a short colour table.
  for (auto [width, height, colours] : {std::tuple{5, 3, 0}, {6, -4, 256}, {7, 2, 16}, {1, 1, 2}}) {
    testsupport::BmpParts parts = testsupport::Bmp8(width, height);
    if (colours) {
      parts.colourTable.resize(std::size_t(colours) * 4);
      parts.info.biClrUsed = std::uint32_t(colours);
      parts.file.bfOffBits = PaletteOffset + std::uint32_t(colours) * 4;
    }
    const auto file = dir / ("made-" + std::to_string(width) + "x" + std::to_string(height) + ".bmp");
    testsupport::WriteBytes(file, testsupport::BmpBytes(parts));
    files.push_back(file);
  }
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const auto qt = ReadWithQt(file);
    if (!qt) continue;  // Qt itself does not take it as 8-bit
    TBitmap fromFile;
    LoadBitmapPicture(fromFile, file.string());
    ExpectSameAsQt(fromFile, *qt);

    const std::vector<std::uint8_t> bytes = testsupport::ReadBytes(file);
    TMemoryStream stream;
    stream.Write(bytes.data(), std::int64_t(bytes.size()));
    TBitmap same;  // a picture of the size already there: decoded over it
    same.SetWidth(qt->width);
    same.SetHeight(qt->height);
    same.SetPixelFormat(pf8bit);
    stream.SetPosition(0);
    LoadBitmapPicture(same, stream);
    ExpectSameAsQt(same, *qt);

    // In two pieces of memory split anywhere, the rows read in place when the second piece
    // holds them all, and through the device's reads otherwise.
    const std::size_t pixelsAt = PixelsAt(bytes);
    for (const std::size_t split : {std::size_t{0}, std::size_t{1}, pixelsAt, pixelsAt + 1, bytes.size() / 2,
                                    bytes.size()}) {
      SCOPED_TRACE("split at " + std::to_string(split));
      const std::size_t at = std::min(split, bytes.size());
      TBitmap pieces;
      LoadBitmapPicture(pieces, {bytes.data(), at}, {bytes.data() + at, bytes.size() - at});
      ExpectSameAsQt(pieces, *qt);
      LoadBitmapPicture(same, {bytes.data(), at}, {bytes.data() + at, bytes.size() - at});
      ExpectSameAsQt(same, *qt);
    }
  }
}

// A cut-short picture in pieces is refused as the same bytes in a stream are.
TEST(EightBit, PiecesRefuseWhatAStreamRefuses) {
  std::vector<std::uint8_t> bytes = testsupport::BmpBytes(testsupport::Bmp8(16, 16));
  bytes.resize(bytes.size() - 8);
  TMemoryStream stream;
  stream.Write(bytes.data(), std::int64_t(bytes.size()));
  stream.SetPosition(0);
  TBitmap fromStream;
  std::string streamError;
  try {
    LoadBitmapPicture(fromStream, stream);
  } catch (const Exception& e) {
    streamError = e.Message();
  }
  ASSERT_FALSE(streamError.empty());
  TBitmap fromPieces;
  const std::size_t at = PixelsAt(bytes);
  try {
    LoadBitmapPicture(fromPieces, {bytes.data(), at}, {bytes.data() + at, bytes.size() - at});
    ADD_FAILURE() << "a cut-short picture was decoded";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), streamError);
  }
}

}  // namespace

namespace {

// Every picture the export accepts (the suite's, and seeded ones of every row fill, each
// kind of header and colour table), decoded by the bitmap alone and as the load decodes it
// from the bytes it read, is what Qt's reader makes of it.
// A load as the window makes it: the working image, and the picture shown in the preview.
Outcome WindowLoad(GBitmap& image, TBitmap& preview, const std::string& file) {
  return LoadPicture(image, file, [&](std::span<const std::uint8_t> head, std::span<const std::uint8_t> rows) {
    ShowLoadedPicture(preview, file, head, rows);
  });
}

TEST(EngineDecoder, DecodesEveryPictureTheExportTakesAsQtDoes) {
  testsupport::TempDir dir;
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"g", "b"})
    for (const auto& entry : std::filesystem::directory_iterator(Fixture(std::string("bmpsuite/") + folder)))
      files.push_back(entry.path());
  std::mt19937 random(20261223);
  struct Seeded {
    std::int32_t width, height;
    std::uint32_t headerBytes, colours;
  };
  for (const Seeded& s : {Seeded{100, 100, 40, 0}, {50, -50, 40, 256}, {25, 25, 108, 0}, {64, 48, 124, 16},
                          {127, 3, 40, 252}, {1, 1, 40, 1}, {3, 200, 40, 0}}) {
    testsupport::BmpParts parts = testsupport::Bmp8(s.width, s.height);
    for (std::uint8_t& pixel : parts.pixels) pixel = std::uint8_t(random());
    for (std::uint8_t& byte : parts.colourTable) byte = std::uint8_t(random());
    if (s.colours) {
      parts.colourTable.resize(std::size_t(s.colours) * 4);
      parts.info.biClrUsed = s.colours;
    }
    // A larger header keeps the 40 bytes that matter and fills the rest with zeros.
    parts.info.biSize = s.headerBytes;
    std::vector<std::uint8_t> table(s.headerBytes - InfoHeaderBytes, 0);
    table.insert(table.end(), parts.colourTable.begin(), parts.colourTable.end());
    parts.colourTable = table;
    parts.file.bfOffBits = FileHeaderBytes + std::uint32_t(parts.colourTable.size()) + InfoHeaderBytes;
    const auto file = dir / ("seeded-" + std::to_string(s.width) + "x" + std::to_string(s.height) + "-" +
                             std::to_string(s.headerBytes) + ".bmp");
    testsupport::WriteBytes(file, testsupport::BmpBytes(parts));
    files.push_back(file);
  }

  int taken = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    // A picture the export takes is one that loads as the window loads it, Qt behind it.
    GBitmap image;
    TBitmap shown;
    bool loads = false;
    try {
      loads = bool(WindowLoad(image, shown, file.string()));
    } catch (const Exception&) {
    }
    if (!loads) continue;
    ++taken;
    const auto qt = ReadWithQt(file);
    ASSERT_TRUE(qt) << "Qt reads every picture the export takes as 8-bit";
    TBitmap decoded;
    ASSERT_NO_THROW(LoadBitmapPicture(decoded, file.string()));
    ExpectSameAsQt(decoded, *qt);
    GBitmap work;
    TBitmap preview;
    ASSERT_TRUE(WindowLoad(work, preview, file.string()));
    ExpectSameAsQt(preview, *qt);
  }
  EXPECT_GE(taken, 17) << "the suite's ten accepted pictures and the seeded ones";
}

}  // namespace

