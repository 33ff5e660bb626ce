#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "image/GBitmap.h"
#include "kit/LoadPicture.h"
#include "platform/SysUtils.h"
#include "platform/graphics/BitmapLoad.h"
#include "platform/graphics/Graphics.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::Fixture;

// What the window's load raises for the file, or "" when it raises nothing.
std::string WindowLoadRaises(const std::string& file) {
  GBitmap image;
  TBitmap preview;
  try {
    LoadPicture(image, file, [&](std::span<const std::uint8_t> head, std::span<const std::uint8_t> rows) {
      ShowLoadedPicture(preview, file, head, rows);
    });
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

// A 24-bit picture of 10000 x 10000 whose rows the file holds (a sparse file): its bitmap
// would take more memory than any picture may.
void WriteHugePicture(const std::filesystem::path& file) {
  testsupport::BmpParts parts;
  parts.file.bfType = BmpSignature;
  parts.file.bfOffBits = PaletteOffset;
  parts.info.biSize = InfoHeaderBytes;
  parts.info.biWidth = parts.info.biHeight = 10000;
  parts.info.biPlanes = 1;
  parts.info.biBitCount = 24;
  const std::uintmax_t rows = std::uintmax_t(30000) * 10000;
  parts.file.bfSize = std::uint32_t(PaletteOffset + rows);
  testsupport::WriteBytes(file, testsupport::BmpBytes(parts));
  std::filesystem::resize_file(file, PaletteOffset + rows);
}

bool SameHeaders(const GBitmap& a, const GBitmap& b) {
  return std::memcmp(&a.FileHeader, &b.FileHeader, sizeof a.FileHeader) == 0 &&
         std::memcmp(&a.InfoHeader, &b.InfoHeader, sizeof a.InfoHeader) == 0 &&
         std::memcmp(a.Palette, b.Palette, sizeof a.Palette) == 0;
}

// A file the window's preview cannot decode fails the export's own load in the same words,
// returned rather than raised, and the working image keeps the headers and colours of the
// picture before it, without pixels, as the window's load leaves it.
TEST(ExportLoad, AFileThePreviewRefusesFailsInTheWindowsWordsAndLeavesTheImageAsBefore) {
  testsupport::TempDir dir;
  const std::filesystem::path notes = dir.Path() / "notes.bmp";
  testsupport::WriteBytes(notes, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  const std::filesystem::path runLength = dir.Path() / "huge-rle4.bmp";
  testsupport::WriteBytes(runLength, testsupport::BmpBytes(testsupport::RunLengthFill(8192, 8192, 4)));
  const std::filesystem::path huge = dir.Path() / "huge.bmp";
  WriteHugePicture(huge);
  struct Case {
    std::filesystem::path file;
    std::string text;
  };
  const std::string missing = (dir.Path() / "missing.bmp").string();
  const Case cases[] = {
      {missing, CannotOpenFileMessage(missing)},
      {notes, InvalidBitmapText},
      {runLength, RunLengthTooLargeText},
      {huge, OutOfMemoryText},
      {Fixture("bmpsuite/b/reallybig.bmp"), InvalidBitmapText},
  };
  GBitmap before;
  ASSERT_TRUE(LoadPicture(before, Fixture("bmpsuite/g/pal8.bmp").string()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    GBitmap image;
    ASSERT_TRUE(LoadPicture(image, Fixture("bmpsuite/g/pal8.bmp").string()));
    const Outcome loaded = LoadPicture(image, c.file.string());
    EXPECT_EQ(loaded.Kind, OutcomeKind::Failed);
    EXPECT_EQ(OutcomeText(loaded), c.text);
    EXPECT_EQ(OutcomeText(loaded), WindowLoadRaises(c.file.string()));
    EXPECT_FALSE(image.Pixels);
    EXPECT_TRUE(SameHeaders(image, before));
  }
}

// A picture the preview decodes loads as the window's load takes it: an 8-bit one with its
// pixels, any other shown but not exported.
TEST(ExportLoad, APictureThePreviewDecodesLoadsAsTheWindowTakesIt) {
  const struct {
    const char* file;
    OutcomeKind kind;
    bool pixels;
  } cases[] = {
      {"bmpsuite/g/pal8.bmp", OutcomeKind::Done, true},
      {"bmpsuite/g/pal8rle.bmp", OutcomeKind::NotEightBit, false},
      {"bmpsuite/g/rgb24.bmp", OutcomeKind::NotEightBit, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    GBitmap image;
    const Outcome loaded = LoadPicture(image, Fixture(c.file).string());
    EXPECT_EQ(loaded.Kind, c.kind);
    EXPECT_EQ(bool(image.Pixels), c.pixels);
    EXPECT_EQ(WindowLoadRaises(Fixture(c.file).string()), "");
  }
}

}  // namespace
