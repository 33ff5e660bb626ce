// velmora-kit export --convert: a picture that is not an 8-bit BMP is exported exactly as the
// 8-bit BMP it converts to would be, the temporary file removed again; without --convert it
// is refused with what the window says on loading it.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "image/ConvertToEightBit.h"
#include "platform/Stream.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"
#include "tests/velmora-kit/WindowSide.h"

namespace kittest {
namespace {

// Pixels of three bytes (red, green, blue), top row first, rows without fill.
struct RgbPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

RgbPicture RgbOf(const QImage& image) {
  const QImage rgb888 = image.convertToFormat(QImage::Format_RGB888);
  RgbPicture picture{rgb888.width(), rgb888.height(), {}};
  const std::size_t rowBytes = std::size_t(picture.width) * 3;
  picture.rgb.resize(rowBytes * std::size_t(picture.height));
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(picture.rgb.data() + rowBytes * std::size_t(y), rgb888.constScanLine(y), rowBytes);
  return picture;
}

// colour(x, y) is 0xRRGGBB, alpha(x, y) the transparency, which the picture's file keeps.
template <class Colour, class Alpha>
std::pair<QImage, RgbPicture> Drawn(int width, int height, Colour colour, Alpha alpha) {
  QImage image(width, height, QImage::Format_ARGB32);
  RgbPicture picture{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned c = colour(x, y);
      image.setPixel(x, y, qRgba(int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF), alpha(x, y)));
      picture.rgb.insert(picture.rgb.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    }
  return {image, picture};
}

// The 8-bit BMP file that the picture converts to, and its colours. A picture whose own
// colours the export uses converts to at most 63, which the kit range then holds exactly.
std::set<std::uint32_t> WriteConverted(const RgbPicture& picture, const std::filesystem::path& file, int colours) {
  GBitmap image;
  ConvertToEightBit(image, picture.rgb.data(), picture.width, picture.height, colours);
  TMemoryStream stream;
  WriteBitmapStream(image, stream);
  testsupport::WriteBytes(file, {stream.Memory(), stream.Memory() + stream.Size()});
  std::set<std::uint32_t> used;
  const std::uint32_t rowBytes = std::uint32_t(picture.width) + RowFill(std::uint32_t(picture.width));
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const RGBQUAD& e = image.Palette[image.Pixels[std::size_t(y) * rowBytes + std::size_t(x)]];
      used.insert(std::uint32_t(e.rgbRed) << 16 | std::uint32_t(e.rgbGreen) << 8 | e.rgbBlue);
    }
  return used;
}

// The colours of the kit range's entries that hold any, 192..254.
std::set<std::uint32_t> KitRangeColours(const std::vector<std::uint8_t>& kit, std::size_t count) {
  std::set<std::uint32_t> colours;
  for (std::size_t k = KitRangeStart; k < KitRangeStart + count; ++k) {
    const std::uint8_t* e = kit.data() + KitPaletteOffset + 4 * k;
    colours.insert(std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0]);
  }
  return colours;
}

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320u : 0);
  }
  return ~crc;
}

// A PNG whose header states width x height pixels, with the pixels of a 1 x 1 picture: its
// size is known before anything is decoded.
std::vector<std::uint8_t> HugePng(std::uint32_t width, std::uint32_t height) {
  QImage one(1, 1, QImage::Format_RGB32);
  one.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  one.save(&buffer, "png");
  std::vector<std::uint8_t> png(bytes.begin(), bytes.end());
  constexpr std::size_t HeaderType = 12, WidthAt = 16, HeightAt = 20, HeaderCrc = 29;  // after the signature
  for (int i = 0; i < 4; ++i) {
    png.at(WidthAt + std::size_t(i)) = std::uint8_t(width >> (24 - 8 * i));
    png.at(HeightAt + std::size_t(i)) = std::uint8_t(height >> (24 - 8 * i));
  }
  const std::uint32_t crc = Crc32(png.data() + HeaderType, HeaderCrc - HeaderType);
  for (int i = 0; i < 4; ++i) png.at(HeaderCrc + std::size_t(i)) = std::uint8_t(crc >> (24 - 8 * i));
  return png;
}

class Convert : public CliAndWindow {
protected:
  testsupport::TempDir temp;
  testsupport::TempFolderScope tempFolder{temp.Path()};
};

TEST_F(Convert, APictureIsExportedAsTheEightBitBmpItConvertsTo) {
  struct Case {
    const char* what;
    std::filesystem::path picture;
    RgbPicture looks;  // its pixels as they show
  };
  std::vector<Case> cases;

  // Five colours, some pixels see-through: the colours stay and the transparency goes.
  auto [few, fewRgb] = Drawn(
      40, 30, [](int x, int y) { return std::vector<unsigned>{0xff0000, 0x00ff00, 0x102030, 0xfefefe, 0}[(x / 8 + y / 6) % 5]; },
      [](int x, int) { return x % 3 == 0 ? 0 : x % 3 == 1 ? 128 : 255; });
  ASSERT_TRUE(few.save(QString::fromStdString((dir / "few.png").string()), "png"));
  cases.push_back({"a PNG of five colours with transparency", dir / "few.png", fewRgb});

  // Far more than 256 colours: the quantiser's.
  auto [many, manyRgb] = Drawn(
      72, 54, [](int x, int y) { return unsigned(3 * x) << 16 | unsigned(4 * y) << 8 | unsigned((x * y) % 256); },
      [](int, int) { return 255; });
  ASSERT_TRUE(many.save(QString::fromStdString((dir / "many.png").string()), "png"));
  cases.push_back({"a PNG of many colours", dir / "many.png", manyRgb});
  ASSERT_TRUE(many.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString((dir / "many.bmp").string()), "bmp"));
  cases.push_back({"a true-colour BMP of many colours", dir / "many.bmp", manyRgb});

  // Pictures of other kinds, as the reference pictures show them.
  const auto reference = [](const char* name) {
    return RgbOf(QImage(QString::fromStdString(testsupport::Fixture(std::string("bmpsuite/reference/") + name).string())));
  };
  cases.push_back({"a run-length 8-bit BMP", Good("pal8rle.bmp"), reference("pal8.png")});
  cases.push_back({"a 4-bit BMP", Good("pal4.bmp"), reference("pal4.png")});
  cases.push_back({"a 24-bit BMP", Good("rgb24.bmp"), reference("rgb24.png")});

  int n = 0;
  for (const Case& c : cases) {
    for (const PaletteSource source : {PaletteSource::ExistingFshPalette, PaletteSource::BmpPalette}) {
      const bool own = source == PaletteSource::BmpPalette;
      const auto converted = dir / (std::to_string(n) + "-converted.bmp");
      const std::set<std::uint32_t> colours = WriteConverted(c.looks, converted, own ? OwnPaletteColours : PaletteEntries);
      const KitImageType type = KitImageType(n++ % 3);
      const std::string name(KitImageNames[static_cast<int>(type)]);
      SCOPED_TRACE(std::string(c.what) + ", " + name +
                   (source == PaletteSource::BmpPalette ? " in its own colours" : " in the kit's colours"));
      const auto kit = KitCopy(std::to_string(n) + ".fsh");
      const auto windowKit = KitCopy(std::to_string(n) + "-window.fsh");
      const KitRun run = RunKit({"export", "--convert", "--" + name, c.picture.string(), "--palette",
                                 source == PaletteSource::BmpPalette ? name : "kit", kit.string()});
      EXPECT_EQ(run.status, 0) << Shown(run);
      EXPECT_EQ(WithoutRecolourNotes(run.err), "");
      ExportInWindow(windowKit, {{converted, source, type}});
      EXPECT_EQ(testsupport::ReadBytes(kit), testsupport::ReadBytes(windowKit));
      if (own) {
        ASSERT_LE(colours.size(), std::size_t(OwnPaletteColours));
        EXPECT_EQ(KitRangeColours(testsupport::ReadBytes(kit), colours.size()), colours);
      }
      EXPECT_TRUE(FilesIn(temp.Path()).empty()) << "the converted picture stayed behind";

      // Without --convert the window's refusal, and the kit as it was.
      bool held = true;
      const std::vector<std::string> said = WindowLoadMessages(c.picture, held);
      ASSERT_FALSE(held);
      ASSERT_EQ(said.size(), 1u);
      const auto unconverted = KitCopy(std::to_string(n) + "-unconverted.fsh");
      const KitRun refused = RunKit({"export", "--" + name, c.picture.string(), unconverted.string()});
      EXPECT_EQ(refused.status, 1) << Shown(refused);
      EXPECT_EQ(refused.err, CommandLineWords(said[0], c.picture) + unconverted.string() + ": Not exported: " +
                                 c.picture.string() + " cannot be used.\n");
      EXPECT_EQ(testsupport::ReadBytes(unconverted), testsupport::ReadBytes(testsupport::Fixture(SampleKit)));
    }
  }
}

// An 8-bit BMP is taken as it stands; a file that is no picture, or one too large to
// convert, is refused and nothing is written.
TEST_F(Convert, EightBitPicturesStandAndOthersAreRefused) {
  const auto plain = KitCopy("plain.fsh"), converted = KitCopy("converted.fsh");
  ASSERT_EQ(RunKit({"export", "--front", Good("pal8.bmp").string(), "--palette", "front", plain.string()}).status, 0);
  const KitRun run =
      RunKit({"export", "--convert", "--front", Good("pal8.bmp").string(), "--palette", "front", converted.string()});
  EXPECT_EQ(run.status, 0) << Shown(run);
  EXPECT_EQ(testsupport::ReadBytes(converted), testsupport::ReadBytes(plain));

  testsupport::WriteBytes(dir / "text.png", {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  testsupport::WriteBytes(dir / "huge.png", HugePng(10000, 7000));
  struct Case {
    std::filesystem::path picture;
    std::string error;  // its start, after "PICTURE: "
  };
  const Case cases[] = {
      {dir / "text.png", "Cannot load " + (dir / "text.png").string() + ": "},
      {dir / "missing.png", "Cannot load " + (dir / "missing.png").string() + ": "},
      {testsupport::Fixture("bmpsuite/b/reallybig.bmp"),
       "Cannot load " + testsupport::Fixture("bmpsuite/b/reallybig.bmp").string() + ": "},
      {dir / "huge.png", "Cannot convert " + (dir / "huge.png").string() + ": the picture is too large (10000 x 7000)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture.filename().string());
    const auto kit = KitCopy(c.picture.filename().string() + ".fsh");
    const auto files = FilesIn(dir.Path());
    const KitRun refused = RunKit({"export", "--convert", "--back", c.picture.string(), kit.string()});
    EXPECT_EQ(refused.status, 1) << Shown(refused);
    EXPECT_EQ(refused.out, "");
    const std::vector<std::string> lines = Lines(refused.err);
    ASSERT_EQ(lines.size(), 2u) << Shown(refused);
    EXPECT_EQ(lines[0].substr(0, c.picture.string().size() + 2 + c.error.size()), c.picture.string() + ": " + c.error);
    EXPECT_EQ(lines[1], kit.string() + ": Not exported: " + c.picture.string() + " cannot be used.");
    EXPECT_EQ(testsupport::ReadBytes(kit), testsupport::ReadBytes(testsupport::Fixture(SampleKit)));
    EXPECT_EQ(FilesIn(dir.Path()), files);
    EXPECT_TRUE(FilesIn(temp.Path()).empty());
  }
}

}  // namespace
}  // namespace kittest
