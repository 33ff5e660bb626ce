// velmora-kit export --convert: a picture that is not an 8-bit BMP is scaled smoothly from
// its true colours to each level, or with --scale nearest exported exactly as the 8-bit BMP
// it converts to would be, the temporary file removed again; without --convert it is
// refused with what the window says on loading it.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "image/ConvertToEightBit.h"
#include "kit/Fsh.h"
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
  // A kind the engine does not read: its bytes go on to Qt's readers.
  ASSERT_TRUE(many.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString((dir / "many.ppm").string()), "ppm"));
  cases.push_back({"a PPM, which Qt decodes", dir / "many.ppm", manyRgb});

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
      const KitRun run = RunKit({"export", "--convert", "--scale", "nearest", "--" + name, c.picture.string(),
                                 "--palette", source == PaletteSource::BmpPalette ? name : "kit", kit.string()});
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

// Large art: each level filtered from the true colours, one set of colours for the three,
// and nothing of the kit touched beyond the palette and the image's levels.
TEST_F(Convert, LargeArtIsScaledSmoothlyToEachLevel) {
  // Navy with a thin white pinstripe every eight pixels and a red band: the stripes are
  // too thin for the levels to show one by one, so they should lighten the navy evenly.
  const auto [art, artRgb] = Drawn(
      400, 400, [](int x, int y) { return y >= 300 ? 0xc01020u : x % 8 == 1 ? 0xffffffu : 0x101060u; },
      [](int, int) { return 255; });
  ASSERT_TRUE(art.save(QString::fromStdString((dir / "art.png").string()), "png"));
  const std::string picture = (dir / "art.png").string();
  const std::vector<std::uint8_t> sample = testsupport::ReadBytes(testsupport::Fixture(SampleKit));

  const auto exported = [&](const std::string& name, std::vector<std::string> options) {
    const auto kit = KitCopy(name + ".fsh");
    std::vector<std::string> args = {"export", "--front", picture};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(kit.string());
    const KitRun run = RunKit(args);
    EXPECT_EQ(run.status, 0) << Shown(run);
    EXPECT_EQ(WithoutRecolourNotes(run.err), "");
    EXPECT_TRUE(run.out.starts_with(picture + ": converted to 8-bit, ")) << Shown(run);
    return testsupport::ReadBytes(kit);
  };
  const auto own = exported("own", {"--convert", "--palette", "front"});
  EXPECT_EQ(exported("own-smooth", {"--convert", "--scale", "smooth", "--palette", "front"}), own);
  EXPECT_NE(exported("own-nearest", {"--convert", "--scale", "nearest", "--palette", "front"}), own);
  // Its own 63 colours render every level closely, so dithering finds nothing to do; the
  // kit's colours do not, and there it mixes them.
  EXPECT_EQ(exported("own-dithered", {"--convert", "--dither", "--palette", "front"}), own);
  const auto matched = exported("kit", {"--convert"});
  const auto dithered = exported("kit-dithered", {"--convert", "--dither"});
  EXPECT_NE(dithered, matched);

  const auto front = KitSlots(KitImageType::Front);
  const auto inSlotsOrPalette = [&](std::size_t at, bool palette) {
    if (palette && at >= std::size_t(KitPaletteOffset) && at < std::size_t(KitPaletteOffset + KitPaletteBytes))
      return true;
    for (const KitSlot& slot : front)
      if (at >= std::size_t(slot.Offset) && at < std::size_t(slot.Offset) + slot.Width * slot.Height) return true;
    return false;
  };
  struct Case {
    const char* what;
    const std::vector<std::uint8_t>& kit;
    bool ownColours;
  };
  for (const Case& c : {Case{"own colours", own, true}, Case{"the kit's colours", matched, false},
                        Case{"the kit's colours, dithered", dithered, false}}) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.kit.size(), sample.size());
    for (std::size_t at = 0; at < sample.size(); ++at)
      if (!inSlotsOrPalette(at, c.ownColours)) {
        ASSERT_EQ(c.kit[at], sample[at]) << "byte " << at;
      }
    RGBQUAD palette[PaletteEntries];
    CopyKitPalette(c.kit, palette);
    int colours = PaletteEntries - KitRangeStart;
    if (c.ownColours) {
      // Entries 0..191 black, the colours from 192 on by falling brightness, as the window
      // places a picture's own colours.
      for (int k = 0; k < KitRangeStart; ++k) {
        const RGBQUAD& e = palette[k];
        ASSERT_EQ(e.rgbRed | e.rgbGreen | e.rgbBlue, 0) << k;
        ASSERT_EQ(e.rgbReserved, 255) << k;
      }
      const auto brightness = [&](int k) {
        const RGBQUAD& e = palette[k];
        return e.rgbRed * e.rgbRed + e.rgbGreen * e.rgbGreen + e.rgbBlue * e.rgbBlue;
      };
      std::set<int> used;
      for (const KitSlot& slot : front)
        for (const std::uint8_t v : KitSlotBytes(c.kit, slot)) used.insert(v);
      colours = int(used.size());
      ASSERT_LE(colours, OwnPaletteColours);
      ASSERT_EQ(*used.begin(), KitRangeStart);
      ASSERT_EQ(*used.rbegin(), KitRangeStart + colours - 1);
      for (int k = KitRangeStart + 1; k < KitRangeStart + colours; ++k) EXPECT_LE(brightness(k), brightness(k - 1));
    } else {
      EXPECT_TRUE(std::equal(c.kit.begin() + KitPaletteOffset, c.kit.begin() + KitPaletteOffset + KitPaletteBytes,
                             sample.begin() + KitPaletteOffset));
    }
    // The pinstripes lighten the navy of every level by their share, about an eighth of
    // the way to white (in the picture's own colours: the kit's lie too far apart to show
    // it); the red band stays red.
    for (const KitSlot& slot : front) {
      const std::vector<std::uint8_t> values = KitSlotBytes(c.kit, slot);
      double blue = 0;
      int counted = 0;
      for (std::uint32_t y = 1; y < slot.Height * 2 / 3; ++y)
        for (std::uint32_t x = 1; x + 1 < slot.Width; ++x) {
          const std::uint8_t v = values[y * slot.Width + x];
          ASSERT_GE(v, KitRangeStart);
          ASSERT_LT(v, KitRangeStart + colours);
          blue += palette[v].rgbBlue;
          ++counted;
        }
      const double wanted = 0x60 + (255 - 0x60) / 8.0;
      const RGBQUAD& band = palette[values[(slot.Height - 2) * slot.Width + slot.Width / 2]];
      if (c.ownColours) {
        EXPECT_NEAR(blue / counted, wanted, 4) << "level " << slot.Level;
        EXPECT_EQ(band.rgbRed << 16 | band.rgbGreen << 8 | band.rgbBlue, 0xc01020) << slot.Level;
      }
    }
  }
}

// An 8-bit BMP keeps the window's sampling unless --scale smooth asks for its true colours
// to be scaled and given colours anew; a way of scaling the parser does not know is a
// mistake.
TEST_F(Convert, AnEightBitBmpIsScaledSmoothlyOnlyWhenAsked) {
  const std::string picture = Good("pal8.bmp").string();
  const auto window = KitCopy("window.fsh"), smooth = KitCopy("smooth.fsh"), nearest = KitCopy("nearest.fsh");
  ASSERT_EQ(RunKit({"export", "--front", picture, "--palette", "front", window.string()}).status, 0);
  ASSERT_EQ(RunKit({"export", "--scale", "nearest", "--front", picture, "--palette", "front", nearest.string()}).status,
            0);
  EXPECT_EQ(testsupport::ReadBytes(nearest), testsupport::ReadBytes(window));
  const KitRun run = RunKit({"export", "--scale", "smooth", "--front", picture, "--palette", "front", smooth.string()});
  EXPECT_EQ(run.status, 0) << Shown(run);
  EXPECT_TRUE(run.out.starts_with(picture + ": converted to 8-bit, ")) << Shown(run);
  EXPECT_NE(testsupport::ReadBytes(smooth), testsupport::ReadBytes(window));

  const KitRun wrong = RunKit({"export", "--scale", "wide", "--front", picture, window.string()});
  EXPECT_EQ(wrong.status, 2) << Shown(wrong);
  EXPECT_NE(wrong.err.find("--scale takes smooth|nearest, not 'wide'"), std::string::npos) << Shown(wrong);
}

}  // namespace
}  // namespace kittest
