// The levels are scaled straight from the picture record by the rule of the window's
// canvas: for every picture the fixtures hold, at every slot size and at odd ones, the bytes
// are those of the picture decoded into a bitmap and stretched onto one of its colour table.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/BitmapLoad.h"
#include "image/BitmapRows.h"
#include "image/BmpDecode.h"
#include "image/ConvertToEightBit.h"
#include "kit/ExportPlan.h"
#include "kit/MipLevel.h"
#include "platform/graphics/Graphics.h"
#include "platform/Stream.h"
#include "platform/SysUtils.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Picture {
  std::string name;
  std::shared_ptr<GBitmap> image;
};

// The record as the export held it: an 8-bit file as loaded, any other converted.
std::shared_ptr<GBitmap> RecordOf(const std::filesystem::path& file) {
  auto image = std::make_shared<GBitmap>();
  if (LoadBitmapFile(*image, file.string()) && image->Pixels) return image;
  const Bytes bytes = testsupport::ReadBytes(file);
  DecodedPicture decoded;
  if (DecodeBmp(bytes, decoded) != BmpRefusal::None) return nullptr;
  Bytes rgb;
  for (std::size_t i = 0; i < std::size_t(decoded.Width) * std::size_t(decoded.Height); ++i) {
    const RGBQUAD c = decoded.Indexed ? ColourOf(decoded, decoded.Pixels[i])
                                      : RGBQUAD{decoded.Pixels[4 * i + 2], decoded.Pixels[4 * i + 1], decoded.Pixels[4 * i], 0};
    rgb.insert(rgb.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
  }
  image = std::make_shared<GBitmap>();
  ConvertToEightBit(*image, rgb.data(), decoded.Width, decoded.Height);
  return image;
}

// Records of sides the suite lacks: a single pixel, thin ones, odd ones, stored either way.
std::shared_ptr<GBitmap> Made(std::int32_t width, std::int32_t height, bool topDown) {
  auto image = std::make_shared<GBitmap>();
  NewPicture(*image, width, height);
  std::uint32_t seed = std::uint32_t(width * 131 + height);
  for (std::uint32_t i = 0; i < image->InfoHeader.biSizeImage; ++i)
    image->Pixels[i] = std::uint8_t((seed = seed * 1103515245 + 12345) >> 16);
  for (int i = 0; i < PaletteEntries; ++i) image->Palette[i] = {std::uint8_t(i), std::uint8_t(i / 2), std::uint8_t(255 - i), 0};
  if (topDown) image->InfoHeader.biHeight = -height;
  return image;
}

std::vector<Picture> Pictures() {
  std::vector<Picture> pictures;
  for (const char* folder : {"bmpsuite/g", "bmpsuite/b", "made/bmp"})
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::Fixture(folder)))
      if (entry.path().extension() == ".bmp")
        if (auto image = RecordOf(entry.path()))
          pictures.push_back({std::string(folder) + "/" + entry.path().filename().string(), image});
  const struct {
    std::int32_t width, height;
    bool topDown;
  } made[] = {{1, 1, false}, {2, 3, false}, {1, 17, true}, {17, 1, false}, {5, 3, true}, {101, 99, false}, {301, 7, true}};
  for (const auto& m : made)
    pictures.push_back({"made " + std::to_string(m.width) + "x" + std::to_string(m.height) + (m.topDown ? " top down" : ""),
                        Made(m.width, m.height, m.topDown)});
  return pictures;
}

// The canvas's level: the record written and decoded into the preview, as the export once
// made it, stretched onto a bitmap of width x height with the preview's colour table.
Bytes CanvasLevel(const GBitmap& image, int width, int height) {
  TMemoryStream headers;
  WriteBitmapHeaders(image, headers);
  TBitmap preview;
  LoadBitmapPicture(preview, {headers.Memory(), std::size_t(headers.Size())},
                    {image.Pixels.get(), image.InfoHeader.biSizeImage});
  TBitmap scaled;
  scaled.SetWidth(width);
  scaled.SetHeight(height);
  scaled.SetPixelFormat(pf8bit);
  scaled.SetPalette(preview.Palette());
  scaled.Canvas()->StretchDraw(Rect(0, 0, width, height), preview);
  Bytes rows;
  for (int y = 0; y < height; ++y) rows.insert(rows.end(), scaled.ScanLine(y), scaled.ScanLine(y) + width);
  return rows;
}

TEST(MipLevel, ScalesEveryPictureAsTheCanvasDraws) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  for (const KitSlot& slot : KitLayout) sizes.emplace_back(slot.Width, slot.Height);
  for (const auto& odd : {std::pair{1u, 1u}, {3u, 5u}, {5u, 3u}, {1u, 9u}, {9u, 1u}, {99u, 101u}, {257u, 2u}})
    sizes.push_back(odd);

  const std::vector<Picture> pictures = Pictures();
  EXPECT_GE(pictures.size(), 40u) << "the suite's pictures, converted where they are not 8-bit, and the made ones";
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(picture.name);
    ASSERT_EQ(WrittenPictureRefusal(*picture.image), BmpRefusal::None);
    for (const auto& [width, height] : sizes) {
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
      EXPECT_EQ(ScaledIndices(*picture.image, width, height), CanvasLevel(*picture.image, int(width), int(height)));
    }
  }
}

// A record whose pixels hold fewer bytes than its rows is refused as the preview's decoder
// refused it, before anything is planned.
TEST(MipLevel, RowsShortOfThePictureAreRefusedInTheDecodersWords) {
  const std::shared_ptr<GBitmap> whole = Made(10, 10, false);
  EXPECT_EQ(WrittenPictureRefusal(*whole), BmpRefusal::None);

  GBitmap cut;
  NewPicture(cut, 10, 10);
  cut.InfoHeader.biSizeImage -= 1;
  EXPECT_EQ(WrittenPictureRefusal(cut), BmpRefusal::PixelsPastEnd);
  std::vector<std::uint8_t> kit = testsupport::ReadBytes(testsupport::Fixture("kit/sample-kit.fsh"));
  bool shown = false;
  KitExportJob job{cut, {PaletteSource::ExistingFshPalette, KitImageType::Front, {}}, {}, [&] { shown = true; }, {}};
  const std::vector<std::uint8_t> before = kit;
  KitExportPlan plan;
  const Outcome made = PrepareKitExport(job, kit, plan);
  EXPECT_EQ(made.Kind, OutcomeKind::Failed);
  EXPECT_EQ(OutcomeText(made), InvalidBitmapText);
  EXPECT_TRUE(plan.Writes.empty());
  EXPECT_EQ(kit, before);
  EXPECT_FALSE(shown);
}

}  // namespace
