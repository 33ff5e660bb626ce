// velmora-kit palette and show: the kit's colours as a palette file, and everything drawn
// into one sheet.

#include <gtest/gtest.h>

#include <QImage>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"

namespace kittest {
namespace {

struct Rgb {
  int red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// A copy of the sample kit; its palette's first entries are random, the kit range a cube.
class PaletteFiles : public testing::Test {
protected:
  void SetUp() override {
    kit = dir.Copy(SampleKit, "home-kit.fsh");
    const auto bytes = testsupport::ReadBytes(kit);
    for (int n = 0; n < 256; ++n) {
      const std::size_t at = std::size_t(KitPaletteOffset) + 4 * std::size_t(n);
      colours.push_back({bytes[at + 2], bytes[at + 1], bytes[at]});
    }
  }

  // The colour lines of a GIMP palette, each with its name.
  void ExpectGimpPalette(const std::string& text) {
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "GIMP Palette");
    EXPECT_EQ(lines[1], "Name: home-kit");
    std::vector<Rgb> found;
    std::size_t named = 0;
    for (std::size_t i = 2; i < lines.size(); ++i) {
      if (lines[i].empty() || lines[i][0] == '#' || lines[i].rfind("Columns:", 0) == 0) continue;
      std::istringstream in(lines[i]);
      Rgb colour{};
      std::string name;
      ASSERT_TRUE(in >> colour.red >> colour.green >> colour.blue) << lines[i];
      std::getline(in, name);
      if (name.find("kit range") != std::string::npos) {
        EXPECT_GE(found.size(), 192u) << lines[i];
        ++named;
      }
      found.push_back(colour);
    }
    EXPECT_EQ(found, colours);
    EXPECT_EQ(named, 64u);
  }

  testsupport::TempDir dir;
  std::filesystem::path kit;
  std::vector<Rgb> colours;
};

TEST_F(PaletteFiles, GimpOnStandardOutputOrIntoAGplFile) {
  const KitRun run = RunKit({"palette", kit.string()});
  EXPECT_EQ(run.status, 0) << Shown(run);
  EXPECT_EQ(run.err, "");
  ExpectGimpPalette(run.out);

  const auto file = dir / "colours.GPL";
  const KitRun written = RunKit({"palette", "-o", file.string(), kit.string()});
  EXPECT_EQ(written.status, 0) << Shown(written);
  EXPECT_EQ(written.out, "");
  const auto bytes = testsupport::ReadBytes(file);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), run.out);
}

// The header and the 256 colours, and not one line more: readers that take every line after
// the header as a colour would read a 257th.
TEST_F(PaletteFiles, JascIntoAPalFileHoldsTheColoursAlone) {
  const auto file = dir / "colours.pal";
  const KitRun run = RunKit({"palette", "-o", file.string(), kit.string()});
  ASSERT_EQ(run.status, 0) << Shown(run);
  const auto bytes = testsupport::ReadBytes(file);
  const std::string text(bytes.begin(), bytes.end());
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 3u + 256u);
  for (const std::string& line : lines) ASSERT_EQ(line.back(), '\r') << "JASC lines end in CR LF";
  EXPECT_EQ(lines[0], "JASC-PAL\r");
  EXPECT_EQ(lines[1], "0100\r");
  EXPECT_EQ(lines[2], "256\r");
  for (int n = 0; n < 256; ++n) {
    std::istringstream in(lines[3 + std::size_t(n)]);
    Rgb colour{};
    std::string rest;
    ASSERT_TRUE(in >> colour.red >> colour.green >> colour.blue) << lines[3 + std::size_t(n)];
    std::getline(in, rest);
    EXPECT_EQ(rest, "\r");
    EXPECT_EQ(colour, colours[std::size_t(n)]) << "entry " << n;
  }
  EXPECT_TRUE(text.ends_with("\r\n"));
}

TEST_F(PaletteFiles, AnExistingFileIsReplacedOnlyWithForce) {
  const auto file = dir / "colours.gpl";
  testsupport::WriteBytes(file, {'o', 'l', 'd'});
  const KitRun refused = RunKit({"palette", "-o", file.string(), kit.string()});
  EXPECT_EQ(refused.status, 1) << Shown(refused);
  EXPECT_EQ(refused.err, file.string() + ": Not written: the file already exists (give --force to replace it).\n");
  EXPECT_EQ(testsupport::ReadBytes(file), (std::vector<std::uint8_t>{'o', 'l', 'd'}));

  const KitRun forced = RunKit({"palette", "--force", "-o", file.string(), kit.string()});
  EXPECT_EQ(forced.status, 0) << Shown(forced);
  const auto bytes = testsupport::ReadBytes(file);
  ExpectGimpPalette(std::string(bytes.begin(), bytes.end()));
}

// show: the sheet holds every palette colour, grows with the zoom and, like the other
// files, replaces nothing without --force.
TEST_F(PaletteFiles, ShowDrawsTheSheet) {
  QSize sizes[2];
  const int zooms[2] = {1, 8};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("zoom " + std::to_string(zooms[i]));
    const auto sheet = dir / ("sheet-" + std::to_string(zooms[i]) + ".png");
    const KitRun run = RunKit({"show", "--zoom", std::to_string(zooms[i]), "-o", sheet.string(), kit.string()});
    ASSERT_EQ(run.status, 0) << Shown(run);
    EXPECT_EQ(run.err, "");
    const QImage image(QString::fromStdString(sheet.string()), "png");
    ASSERT_FALSE(image.isNull());
    sizes[i] = image.size();
    std::set<QRgb> shown;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) shown.insert(image.pixel(x, y) & 0xFFFFFF);
    for (const Rgb& c : colours)
      EXPECT_TRUE(shown.count(qRgb(c.red, c.green, c.blue) & 0xFFFFFF))
          << "colour " << c.red << "," << c.green << "," << c.blue << " is not on the sheet";
  }
  // The rows grow with the images: seven times more of the front, back and sleeve heights.
  // At zoom 1 a column is as wide as its label; at zoom 8 the three levels side by side
  // are wider than any label.
  EXPECT_GE(sizes[1].height() - sizes[0].height(), 7 * (100 + 64 + 48));
  EXPECT_GE(sizes[1].width(), 8 * (100 + 50 + 25));

  const auto sheet = dir / "sheet-1.png";
  const auto before = testsupport::ReadBytes(sheet);
  const KitRun refused = RunKit({"show", "--zoom", "8", "-o", sheet.string(), kit.string()});
  EXPECT_EQ(refused.status, 1) << Shown(refused);
  EXPECT_EQ(testsupport::ReadBytes(sheet), before);
  const KitRun forced = RunKit({"show", "--force", "--zoom", "8", "-o", sheet.string(), kit.string()});
  EXPECT_EQ(forced.status, 0) << Shown(forced);
  EXPECT_EQ(QImage(QString::fromStdString(sheet.string()), "png").size(), sizes[1]);
}

// The sheet is written in the format its name asks for, by Qt's writer for it.
TEST_F(PaletteFiles, ShowWritesTheFormatTheNameAsksFor) {
  struct Case {
    const char* name;
    const char* format;         // as Qt reads it back
    std::string magic;          // the file's first bytes
  };
  const Case cases[] = {
      {"sheet.png", "png", "\x89PNG"},
      {"sheet.jpg", "jpeg", "\xFF\xD8\xFF"},
      {"sheet.JPEG", "jpeg", "\xFF\xD8\xFF"},
      {"sheet.bmp", "bmp", "BM"},
  };
  QSize size;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sheet = dir / c.name;
    const KitRun run = RunKit({"show", "-o", sheet.string(), kit.string()});
    ASSERT_EQ(run.status, 0) << Shown(run);
    const auto bytes = testsupport::ReadBytes(sheet);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(c.magic.size())), c.magic);
    const QImage image(QString::fromStdString(sheet.string()), c.format);
    ASSERT_FALSE(image.isNull());
    if (size.isValid()) {
      EXPECT_EQ(image.size(), size);
    }
    size = image.size();
  }
}

TEST_F(PaletteFiles, AKitThatCannotBeReadWritesNoFile) {
  const auto sample = testsupport::ReadBytes(kit);
  const auto missing = dir / "missing.fsh";
  const auto shortKit = dir / "short.fsh";
  testsupport::WriteBytes(shortKit, {sample.begin(), sample.begin() + 1000});
  for (const auto& file : {missing, shortKit}) {
    SCOPED_TRACE(file.filename().string());
    struct Case {
      std::vector<std::string> args;
      std::filesystem::path output;
    };
    const Case cases[] = {
        {{"palette", file.string()}, {}},
        {{"palette", "-o", (dir / "p.pal").string(), file.string()}, dir / "p.pal"},
        {{"show", "-o", (dir / "s.png").string(), file.string()}, dir / "s.png"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args[0]);
      const KitRun run = RunKit(c.args);
      EXPECT_EQ(run.status, 1) << Shown(run);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.substr(0, file.string().size() + 2), file.string() + ": ") << Shown(run);
      if (!c.output.empty()) {
        EXPECT_FALSE(std::filesystem::exists(c.output));
      }
    }
  }
}

}  // namespace
}  // namespace kittest
