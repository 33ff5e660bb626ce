// The load command through "&Load Picture": the preview takes every BMP its decoder reads,
// the working image only 8-bit uncompressed ones, and every failure is told to the user.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Bmp.h"
#include "platform/SysUtils.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/BmpBuilder.h"

namespace apptest {
namespace {

using LoadCommand = WindowTest;

struct GoodFile {
  const char* name;
  bool accepted;       // as a working picture; otherwise refused with the 8-bit message
  const char* status;  // what the status bar says then
};

class LoadGoodFile : public WindowTest, public testing::WithParamInterface<GoodFile> {};

// A refused picture is still shown; its message looks as every refusal of the window does,
// and the status bar says what the picture is and what to do.
TEST_P(LoadGoodFile, PreviewShowsItAndOnlyEightBitFilesBecomeTheWorkingPicture) {
  const GoodFile& file = GetParam();
  Load(testsupport::Fixture(std::string("bmpsuite/g/") + file.name));
  EXPECT_FALSE(Preview().Empty());
  EXPECT_FALSE(form->Label4->Visible());
  EXPECT_EQ(form->StatusBar1->SimpleText(), file.status);
  if (file.accepted) {
    EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
    ExpectPreviewShowsWorkImage(form->WorkImage, Preview());
    const BITMAPINFOHEADER& info = form->WorkImage.InfoHeader;
    EXPECT_EQ(info.biSizeImage, (info.biWidth + RowFill(info.biWidth)) * std::uint32_t(std::abs(info.biHeight)));
  } else {
    ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
    EXPECT_EQ(boxes.shown[0].text, EightBitOnlyText);
    EXPECT_EQ(boxes.shown[0].caption, ErrorCaption);
    EXPECT_EQ(boxes.shown[0].flags, MB_OK | MB_ICONSTOP);
    EXPECT_FALSE(form->WorkImage.Pixels);
  }
}

const GoodFile GoodFiles[] = {
    {"pal8.bmp", true, "Loaded pal8.bmp, 127 x 64 pixels"},
    {"pal8-0.bmp", true, "Loaded pal8-0.bmp, 127 x 64 pixels"},
    {"pal8topdown.bmp", true, "Loaded pal8topdown.bmp, 127 x 64 pixels"},
    {"pal8nonsquare.bmp", true, "Loaded pal8nonsquare.bmp, 127 x 32 pixels"},
    {"pal8w124.bmp", true, "Loaded pal8w124.bmp, 124 x 61 pixels"},
    {"pal8w125.bmp", true, "Loaded pal8w125.bmp, 125 x 62 pixels"},
    {"pal8w126.bmp", true, "Loaded pal8w126.bmp, 126 x 63 pixels"},
    {"pal8gs.bmp", true, "Loaded pal8gs.bmp, 127 x 64 pixels"},
    {"pal8v4.bmp", true, "Loaded pal8v4.bmp, 127 x 64 pixels"},
    {"pal8v5.bmp", true, "Loaded pal8v5.bmp, 127 x 64 pixels"},
    {"pal8rle.bmp", false, "pal8rle.bmp is run-length compressed: save it uncompressed"},
    {"pal8os2.bmp", true, "Loaded pal8os2.bmp, 127 x 64 pixels"},
    {"pal4.bmp", false, "pal4.bmp is a 4-bit picture: save it as an 8-bit BMP"},
    {"pal4rle.bmp", false, "pal4rle.bmp is run-length compressed: save it uncompressed"},
    {"pal4gs.bmp", false, "pal4gs.bmp is a 4-bit picture: save it as an 8-bit BMP"},
    {"pal1.bmp", false, "pal1.bmp is a 1-bit picture: save it as an 8-bit BMP"},
    {"pal1bg.bmp", false, "pal1bg.bmp is a 1-bit picture: save it as an 8-bit BMP"},
    {"pal1wb.bmp", false, "pal1wb.bmp is a 1-bit picture: save it as an 8-bit BMP"},
    {"rgb16.bmp", false, "rgb16.bmp is a 16-bit picture: save it as an 8-bit BMP"},
    {"rgb16-565.bmp", false, "rgb16-565.bmp is a 16-bit picture: save it as an 8-bit BMP"},
    {"rgb16-565pal.bmp", false, "rgb16-565pal.bmp is a 16-bit picture: save it as an 8-bit BMP"},
    {"rgb16bfdef.bmp", false, "rgb16bfdef.bmp is a 16-bit picture: save it as an 8-bit BMP"},
    {"rgb24.bmp", false, "rgb24.bmp is a 24-bit picture: save it as an 8-bit BMP"},
    {"rgb24pal.bmp", false, "rgb24pal.bmp is a 24-bit picture: save it as an 8-bit BMP"},
    {"rgb32.bmp", false, "rgb32.bmp is a 32-bit picture: save it as an 8-bit BMP"},
    {"rgb32bf.bmp", false, "rgb32bf.bmp is a 32-bit picture: save it as an 8-bit BMP"},
    {"rgb32bfdef.bmp", false, "rgb32bfdef.bmp is a 32-bit picture: save it as an 8-bit BMP"},
};

INSTANTIATE_TEST_SUITE_P(BmpSuite, LoadGoodFile, testing::ValuesIn(GoodFiles),
                         [](const testing::TestParamInfo<GoodFile>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Each bad file ends in a message or a harmless load, and an accepted one exports.
class LoadBadFile : public WindowTest, public testing::WithParamInterface<const char*> {};

TEST_P(LoadBadFile, EndsInAMessageOrAHarmlessLoad) {
  const auto file = testsupport::Fixture(std::string("bmpsuite/b/") + GetParam());
  Load(file);
  if (!form->WorkImage.Pixels) {
    ASSERT_FALSE(boxes.shown.empty()) << "refused without a word";
    for (const auto& shown : boxes.shown) EXPECT_FALSE(shown.text.empty());
    return;
  }
  EXPECT_LE(form->WorkImage.InfoHeader.biSizeImage, std::filesystem::file_size(file));
  const auto kit = KitCopy();
  const auto before = testsupport::ReadBytes(kit);
  Export(kit, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Front));
  ExpectUnchangedOutside(before, testsupport::ReadBytes(kit), ExportRanges(KitImageType::Front, true));
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, LoadBadFile,
                         testing::Values("badbitcount.bmp", "badbitssize.bmp", "baddens1.bmp",
                                         "baddens2.bmp", "badfilesize.bmp", "badheadersize.bmp",
                                         "badpalettesize.bmp", "badplanes.bmp", "badrle.bmp",
                                         "badrle4.bmp", "badrle4bis.bmp", "badrle4ter.bmp",
                                         "badrlebis.bmp", "badrleter.bmp", "badwidth.bmp",
                                         "pal8badindex.bmp", "reallybig.bmp", "rgb16-880.bmp",
                                         "rletopdown.bmp", "shortfile.bmp"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A picture of 24 bits of size by size pixels whose rows the file holds (as a sparse file):
// its bitmap would take more memory than any picture may.
void WriteHugePicture(const std::filesystem::path& file, std::int32_t size) {
  testsupport::BmpParts parts;
  parts.file.bfType = BmpSignature;
  parts.file.bfOffBits = PaletteOffset;
  parts.info.biSize = InfoHeaderBytes;
  parts.info.biWidth = size;
  parts.info.biHeight = size;
  parts.info.biPlanes = 1;
  parts.info.biBitCount = 24;
  const std::uintmax_t rows = std::uintmax_t((3 * size + 3) / 4 * 4) * std::uintmax_t(size);
  parts.file.bfSize = std::uint32_t(PaletteOffset + rows);
  testsupport::WriteBytes(file, testsupport::BmpBytes(parts));
  std::filesystem::resize_file(file, PaletteOffset + rows);
}

std::vector<std::uint8_t> PngBytes() {
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(qRgb(200, 30, 10));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

// A file the preview's decoder cannot read: the exception display says so, the status bar
// says that nothing was loaded, and the preview no longer shows the picture before, since
// To FSH has none to export.
TEST_F(LoadCommand, AFileThePreviewCannotReadIsReportedAndLeavesNoPixels) {
  testsupport::WriteBytes(dir / "notes.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  testsupport::WriteBytes(dir / "photo.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00});
  testsupport::WriteBytes(dir / "picture.png", PngBytes());
  testsupport::WriteBytes(dir / "picture-png.bmp", PngBytes());
  testsupport::WriteBytes(dir / "anim.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'});
  testsupport::WriteBytes(dir / "huge-rle4.bmp",
                          testsupport::BmpBytes(testsupport::RunLengthFill(8192, 8192, 4)));
  WriteHugePicture(dir / "huge.bmp", 10000);
  struct Case {
    const char* name;
    const char* text;  // the whole message, where it is fixed
  };
  const Case cases[] = {
      {"missing.bmp", nullptr},
      {"notes.bmp", InvalidBitmapText},
      {"photo.jpg", InvalidBitmapText},
      {"picture.png", InvalidBitmapText},
      {"picture-png.bmp", InvalidBitmapText},
      {"anim.gif", InvalidBitmapText},
      {"huge-rle4.bmp", RunLengthTooLargeText},
      {"huge.bmp", OutOfMemoryText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(testsupport::Fixture(Pal8));
    ASSERT_TRUE(form->WorkImage.Pixels);
    const std::vector<std::uint8_t> headers = Snapshot(form->WorkImage).headers;
    form->ComboBox1->SetItemIndex(static_cast<int>(KitImageType::Sleeve));
    boxes.shown.clear();

    Load(dir / c.name);
    ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
    EXPECT_EQ(boxes.shown[0].caption, ProgramTitle);
    EXPECT_EQ(boxes.shown[0].flags, MB_OK | MB_ICONSTOP);
    if (c.text) {
      EXPECT_EQ(boxes.shown[0].text, c.text);
    } else {
      EXPECT_NE(boxes.shown[0].text.find(c.name), std::string::npos) << boxes.shown[0].text;
    }
    EXPECT_EQ(form->StatusBar1->SimpleText(), std::string("Nothing loaded from ") + c.name);
    // The preview shows what To FSH would export: nothing.
    EXPECT_FALSE(form->WorkImage.Pixels);
    EXPECT_EQ(Snapshot(form->WorkImage).headers, headers);
    EXPECT_TRUE(Preview().Empty());
    EXPECT_EQ(form->ComboBox1->ItemIndex(), static_cast<int>(KitImageType::Sleeve));
    EXPECT_TRUE(form->BitBtn1->Enabled());
  }
}

// A damaged 8-bit picture is refused by name, as damaged, whether or not its size field
// was mended after it was cut; nothing of it is shown.
TEST_F(LoadCommand, ADamagedFileIsRefusedByName) {
  // The rows are all there for the preview's decoder, but the pixel size claims more than
  // the file holds.
  testsupport::BmpParts parts = testsupport::Bmp8(16, 16);
  parts.info.biSizeImage += 64;
  testsupport::WriteBytes(dir / "overclaimed.bmp", testsupport::BmpBytes(parts));
  // Cut off as a download or a copy stopped halfway leaves it (head -c 5000).
  std::vector<std::uint8_t> cut = testsupport::ReadBytes(testsupport::Fixture(Pal8));
  cut.resize(5000);
  testsupport::WriteBytes(dir / "cut.bmp", cut);
  const std::uint32_t size = std::uint32_t(cut.size());
  std::memcpy(cut.data() + 2, &size, sizeof size);  // bfSize, little-endian
  testsupport::WriteBytes(dir / "cut-sized.bmp", cut);

  const std::string runsPast = "the file is damaged (its pixel data runs past the end of the file).";
  for (const char* name : {"overclaimed.bmp", "cut.bmp", "cut-sized.bmp"}) {
    SCOPED_TRACE(name);
    const auto file = dir / name;
    Load(testsupport::Fixture(Pal8));
    boxes.shown.clear();
    Load(file);
    ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
    EXPECT_EQ(boxes.shown[0].text, "Cannot load " + file.string() + ": " + runsPast);
    EXPECT_EQ(boxes.shown[0].caption, ErrorCaption);
    EXPECT_EQ(boxes.shown[0].flags, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(form->StatusBar1->SimpleText(), std::string("Nothing loaded from ") + name);
    EXPECT_FALSE(form->WorkImage.Pixels);
    EXPECT_TRUE(Preview().Empty()) << "a damaged picture is not shown as if it could be exported";
  }
}

TEST_F(LoadCommand, CancelLeavesEverythingAndTheLoadedPictureStillExports) {
  Load(testsupport::Fixture(Pal8));
  form->RadioGroup1->SetItemIndex(static_cast<int>(PaletteSource::BmpPalette));
  form->ComboBox1->SetItemIndex(static_cast<int>(KitImageType::Back));
  const WorkImageState image = Snapshot(form->WorkImage);
  const PreviewState preview = Snapshot(Preview());

  dialogs.Cancel();
  form->BitBtn1->click();
  ASSERT_EQ(dialogs.requests.size(), 2u);
  EXPECT_TRUE(Snapshot(form->WorkImage) == image);
  EXPECT_TRUE(Snapshot(Preview()) == preview);
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), static_cast<int>(PaletteSource::BmpPalette));
  EXPECT_EQ(form->ComboBox1->ItemIndex(), static_cast<int>(KitImageType::Back));
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();

  const auto kit = KitCopy();
  Export(kit, PaletteSource::BmpPalette, static_cast<int>(KitImageType::Back));
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
  ExpectSlotsShowPicture(testsupport::ReadBytes(kit), form->WorkImage, KitImageType::Back);
}

TEST_F(LoadCommand, ASecondLoadReplacesTheFirstPicture) {
  Load(testsupport::Fixture(Pal8));
  ASSERT_EQ(form->WorkImage.InfoHeader.biHeight, 64);
  Load(testsupport::Fixture("bmpsuite/g/pal8nonsquare.bmp"));
  EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
  EXPECT_EQ(form->WorkImage.InfoHeader.biHeight, 32);
  EXPECT_EQ(Preview().Height(), 32);
  ExpectPreviewShowsWorkImage(form->WorkImage, Preview());

  // The open dialog offers the last name again.
  ASSERT_EQ(dialogs.requests.size(), 2u);
  EXPECT_EQ(dialogs.requests[1].fileName, testsupport::Fixture(Pal8).string());
}

}  // namespace
}  // namespace apptest
