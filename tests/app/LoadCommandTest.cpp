// The load command through "&Load Picture": the preview takes every BMP its decoder reads,
// the working image only 8-bit uncompressed ones, and every failure is told to the user.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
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
  bool accepted;  // as a working picture; otherwise refused with the 8-bit message
};

class LoadGoodFile : public WindowTest, public testing::WithParamInterface<GoodFile> {};

TEST_P(LoadGoodFile, PreviewShowsItAndOnlyEightBitFilesBecomeTheWorkingPicture) {
  const GoodFile& file = GetParam();
  Load(testsupport::Fixture(std::string("bmpsuite/g/") + file.name));
  EXPECT_FALSE(Preview().Empty());
  EXPECT_FALSE(form->Label4->Visible());
  if (file.accepted) {
    EXPECT_TRUE(boxes.shown.empty()) << ShownMessages();
    ExpectPreviewShowsWorkImage(form->WorkImage, Preview());
    const BITMAPINFOHEADER& info = form->WorkImage.InfoHeader;
    EXPECT_EQ(info.biSizeImage, (info.biWidth + RowFill(info.biWidth)) * std::uint32_t(std::abs(info.biHeight)));
  } else {
    ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
    EXPECT_EQ(boxes.shown[0].text, EightBitOnlyText);
    EXPECT_EQ(boxes.shown[0].caption, ErrorCaption);
    EXPECT_FALSE(form->WorkImage.Pixels);
  }
}

const GoodFile GoodFiles[] = {
    {"pal8.bmp", true},        {"pal8-0.bmp", true},       {"pal8topdown.bmp", true},
    {"pal8nonsquare.bmp", true}, {"pal8w124.bmp", true},   {"pal8w125.bmp", true},
    {"pal8w126.bmp", true},    {"pal8gs.bmp", true},       {"pal8v4.bmp", true},
    {"pal8v5.bmp", true},      {"pal8rle.bmp", false},     {"pal8os2.bmp", false},
    {"pal4.bmp", false},       {"pal4rle.bmp", false},     {"pal4gs.bmp", false},
    {"pal1.bmp", false},       {"pal1bg.bmp", false},      {"pal1wb.bmp", false},
    {"rgb16.bmp", false},      {"rgb16-565.bmp", false},   {"rgb16-565pal.bmp", false},
    {"rgb16bfdef.bmp", false}, {"rgb24.bmp", false},       {"rgb24pal.bmp", false},
    {"rgb32.bmp", false},      {"rgb32bf.bmp", false},     {"rgb32bfdef.bmp", false},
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

// A file the preview's decoder cannot read: the exception display says so; the preview
// keeps the picture before, and the working image has already let its pixels go.
TEST_F(LoadCommand, AFileThePreviewCannotReadIsReportedAndLeavesNoPixels) {
  testsupport::WriteBytes(dir / "notes.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  testsupport::WriteBytes(dir / "photo.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00});
  testsupport::WriteBytes(dir / "huge-rle4.bmp",
                          testsupport::BmpBytes(testsupport::RunLengthFill(8192, 8192, 4)));
  struct Case {
    const char* name;
    const char* text;  // the whole message, where it is fixed
  };
  const Case cases[] = {
      {"missing.bmp", nullptr},
      {"notes.bmp", InvalidBitmapText},
      {"photo.jpg", InvalidBitmapText},
      {"huge-rle4.bmp", RunLengthTooLargeText},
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
    // The preview shows what To FSH would export: nothing.
    EXPECT_FALSE(form->WorkImage.Pixels);
    EXPECT_EQ(Snapshot(form->WorkImage).headers, headers);
    EXPECT_TRUE(Preview().Empty());
    EXPECT_EQ(form->ComboBox1->ItemIndex(), static_cast<int>(KitImageType::Sleeve));
    EXPECT_TRUE(form->BitBtn1->Enabled());
  }
}

TEST_F(LoadCommand, ADamagedFileIsRefusedByName) {
  // The rows are all there for the preview's decoder, but the pixel size claims more than
  // the file holds.
  testsupport::BmpParts parts = testsupport::Bmp8(16, 16);
  parts.info.biSizeImage += 64;
  const std::vector<std::uint8_t> bytes = testsupport::BmpBytes(parts);
  const auto file = dir / "overclaimed.bmp";
  testsupport::WriteBytes(file, bytes);
  Load(file);
  ASSERT_EQ(boxes.shown.size(), 1u) << ShownMessages();
  const std::string lead = "Cannot load " + file.string() + ": ";
  EXPECT_EQ(boxes.shown[0].text.substr(0, lead.size()), lead) << boxes.shown[0].text;
  EXPECT_NE(boxes.shown[0].text.find("damaged"), std::string::npos) << boxes.shown[0].text;
  EXPECT_EQ(boxes.shown[0].caption, ErrorCaption);
  EXPECT_FALSE(form->WorkImage.Pixels);
  EXPECT_TRUE(Preview().Empty()) << "a damaged picture is not shown as if it could be exported";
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
