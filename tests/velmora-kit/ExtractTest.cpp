// velmora-kit extract: each slot as an 8-bit picture of its own, in the kit's whole palette.

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/KitCliSupport.h"

namespace kittest {
namespace {

// Runs the extract command on a marked copy of the sample kit and checks the files, output and
// exit status it leaves. The fixture writes the kit afresh for each test and keeps its bytes in
// memory, so pictures are compared with what went in. Expected pixels come from the sample pattern
// plus one marker per slot, which shows when two slots are swapped. Names built from a slot's
// image and size tie each output file to its entry in the layout. Later tests cover slot
// selection, the default folder, overwriting, and input or output that cannot be used.
std::string SlotFile(const KitSlot& slot, const std::string& extension) {
  return std::string(KitImageNames[static_cast<int>(slot.Type)]) + "-" + std::to_string(slot.Width) + "x" +
         std::to_string(slot.Height) + "." + extension;
}

// A copy of the sample kit whose slots can be told apart: pixel (0, 0) of slot i holds i,
// which the pattern of the others never does.
std::vector<std::uint8_t> MarkedKit() {
  std::vector<std::uint8_t> kit = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  for (std::size_t i = 0; i < KitLayout.size(); ++i) kit[std::size_t(KitLayout[i].Offset)] = std::uint8_t(i);
  return kit;
}

// The expected palette index at (x, y), counted from the top left. It must mirror MarkedKit: the
// slot's number in the corner, the sample pattern elsewhere.
std::uint8_t MarkedPixel(std::size_t slot, std::uint32_t x, std::uint32_t y) {
  return x == 0 && y == 0 ? std::uint8_t(slot) : SamplePixel(x, y);
}

// The output folder is only named here, not created, so tests can tell whether the command made
// it.
class Extract : public testing::Test {
protected:
  void SetUp() override {
    kitBytes = MarkedKit();
    kit = dir / "kit.fsh";
    testsupport::WriteBytes(kit, kitBytes);
    out = dir / "out";
  }
  // A missing folder counts as empty. The set makes comparisons independent of the order in which
  // the file system lists entries.
  std::set<std::string> Written() const {
    std::set<std::string> names;
    if (std::filesystem::exists(out))
      for (const auto& entry : std::filesystem::directory_iterator(out)) names.insert(entry.path().filename().string());
    return names;
  }

  testsupport::TempDir dir;
  std::filesystem::path kit, out;
  std::vector<std::uint8_t> kitBytes;
};

TEST_F(Extract, BmpPicturesOfTheCommonLayout) {
  const KitRun run = RunKit({"extract", "-o", out.string(), kit.string()});
  ASSERT_EQ(run.status, 0) << Shown(run);
  EXPECT_EQ(run.err, "");
  // Filled in layout order, so the comparison with standard output also fixes the order of the
  // printed paths.
  std::vector<std::string> listed;
  for (std::size_t i = 0; i < KitLayout.size(); ++i) {
    const KitSlot& slot = KitLayout[i];
    SCOPED_TRACE(SlotFile(slot, "bmp"));
    listed.push_back((out / SlotFile(slot, "bmp")).string());
    const std::vector<std::uint8_t> bmp = testsupport::ReadBytes(out / SlotFile(slot, "bmp"));
    // BMP rows are padded to a multiple of four bytes: a width of 25 gives 28, 50 gives 52, and
    // 100 stays 100.
    const std::uint32_t stride = (slot.Width + 3) / 4 * 4;
    // 1078 is 14 bytes of file header, 40 of info header and 256 colours of 4 bytes. A 25x25 slot
    // thus gives 1078 + 28 * 25 = 1778 bytes. It is an ASSERT because the reads below index into
    // the file by this size.
    ASSERT_EQ(bmp.size(), 1078 + stride * slot.Height);
    // The letters "BM" read as a little-endian number.
    EXPECT_EQ(Little(bmp, 0, 2), 0x4D42u);
    EXPECT_EQ(Little(bmp, 2, 4), bmp.size());
    EXPECT_EQ(Little(bmp, 10, 4), 1078u);
    EXPECT_EQ(Little(bmp, 14, 4), 40u);
    EXPECT_EQ(Little(bmp, 18, 4), slot.Width);
    EXPECT_EQ(Little(bmp, 22, 4), slot.Height);  // positive: bottom row first
    EXPECT_EQ(Little(bmp, 26, 2), 1u);
    EXPECT_EQ(Little(bmp, 28, 2), 8u);
    EXPECT_EQ(Little(bmp, 30, 4), 0u);
    EXPECT_EQ(Little(bmp, 34, 4), stride * slot.Height);
    EXPECT_EQ(Little(bmp, 46, 4), 256u);
    for (int n = 0; n < 256; ++n) {
      // Both tables hold blue, green, red and a fourth byte. The BMP's fourth byte is reserved and
      // must be 0, whatever the kit has there.
      const std::size_t at = 54 + 4 * std::size_t(n), kitAt = std::size_t(KitPaletteOffset) + 4 * std::size_t(n);
      ASSERT_EQ(std::vector<std::uint8_t>(bmp.begin() + std::ptrdiff_t(at), bmp.begin() + std::ptrdiff_t(at + 4)),
                (std::vector<std::uint8_t>{kitBytes[kitAt], kitBytes[kitAt + 1], kitBytes[kitAt + 2], 0}))
          << "colour " << n;
    }
    for (std::uint32_t y = 0; y < slot.Height; ++y) {
      // Rows are stored bottom up: in a 25 pixel high slot, y = 0 is the last row, at 1078 + 24 *
      // 28 = 1750. The loop runs to the stride, not the width, so the padding must be zero too.
      const std::size_t row = 1078 + std::size_t(slot.Height - 1 - y) * stride;
      for (std::uint32_t x = 0; x < stride; ++x)
        ASSERT_EQ(bmp[row + x], x < slot.Width ? MarkedPixel(i, x, y) : 0) << "(" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(Lines(run.out), listed);
  // Extracting must leave the kit itself unchanged.
  EXPECT_EQ(testsupport::ReadBytes(kit), kitBytes);
}

TEST_F(Extract, PngPicturesAreIndexedInTheKitsPalette) {
  const KitRun run = RunKit({"extract", "--format", "png", "-o", out.string(), kit.string()});
  ASSERT_EQ(run.status, 0) << Shown(run);
  for (std::size_t i = 0; i < KitLayout.size(); ++i) {
    const KitSlot& slot = KitLayout[i];
    SCOPED_TRACE(SlotFile(slot, "png"));
    const QImage png(QString::fromStdString((out / SlotFile(slot, "png")).string()), "png");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.format(), QImage::Format_Indexed8);
    ASSERT_EQ(png.width(), int(slot.Width));
    ASSERT_EQ(png.height(), int(slot.Height));
    // The full table is required, even for colours no pixel of the slot uses.
    ASSERT_EQ(png.colorCount(), 256);
    for (int n = 0; n < 256; ++n) {
      const std::size_t at = std::size_t(KitPaletteOffset) + 4 * std::size_t(n);
      // The kit stores blue first, so red is at + 2. qRgb gives an opaque colour, so an entry with
      // any transparency fails as well.
      ASSERT_EQ(png.color(n), qRgb(kitBytes[at + 2], kitBytes[at + 1], kitBytes[at])) << "colour " << n;
    }
    for (std::uint32_t y = 0; y < slot.Height; ++y)
      for (std::uint32_t x = 0; x < slot.Width; ++x)
        ASSERT_EQ(png.pixelIndex(int(x), int(y)), MarkedPixel(i, x, y)) << "(" << x << ", " << y << ")";
  }
  EXPECT_EQ(Written().size(), 9u);
}

TEST_F(Extract, ImageAndLevelChooseTheSlots) {
  struct Case {
    std::vector<std::string> options;
    std::set<std::string> files;
  };
  const Case cases[] = {
      {{}, {"front-100x100.bmp", "front-50x50.bmp", "front-25x25.bmp", "back-64x64.bmp", "back-32x32.bmp",
            "back-16x16.bmp", "sleeve-64x48.bmp", "sleeve-32x24.bmp", "sleeve-16x12.bmp"}},
      {{"--image", "back"}, {"back-64x64.bmp", "back-32x32.bmp", "back-16x16.bmp"}},
      {{"--level", "2"}, {"front-25x25.bmp", "back-16x16.bmp", "sleeve-16x12.bmp"}},
      {{"--image", "sleeve", "--level", "1", "--format", "png"}, {"sleeve-32x24.png"}},
      {{"--image", "front", "--level", "0"}, {"front-100x100.bmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    // Each case starts without the folder; files left by the previous one would show up in
    // Written() and block the new ones, as --force is not given.
    std::filesystem::remove_all(out);
    std::vector<std::string> args = {"extract", "-o", out.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(kit.string());
    const KitRun run = RunKit(args);
    EXPECT_EQ(run.status, 0) << Shown(run);
    EXPECT_EQ(Written(), c.files);
    EXPECT_EQ(Lines(run.out).size(), c.files.size());
  }
}

TEST_F(Extract, WithoutAFolderIntoTheCurrentOne) {
  std::filesystem::create_directory(out);
  const auto previous = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it is put back right after the run, before
  // any check.
  std::filesystem::current_path(out);
  const KitRun run = RunKit({"extract", "--image", "back", "--level", "2", kit.string()});
  std::filesystem::current_path(previous);
  EXPECT_EQ(run.status, 0) << Shown(run);
  EXPECT_EQ(Written(), (std::set<std::string>{"back-16x16.bmp"}));
}

TEST_F(Extract, AnExistingFileIsReplacedOnlyWithForce) {
  std::filesystem::create_directory(out);
  const auto old = out / "front-50x50.bmp";
  testsupport::WriteBytes(old, {'o', 'l', 'd'});

  const KitRun refused = RunKit({"extract", "-o", out.string(), kit.string()});
  EXPECT_EQ(refused.status, 1) << Shown(refused);
  EXPECT_EQ(refused.err, old.string() + ": Not written: the file already exists (give --force to replace it).\n");
  EXPECT_EQ(testsupport::ReadBytes(old), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  // Nine names include the old file, while only the eight files written are listed on standard
  // output.
  EXPECT_EQ(Written().size(), 9u);  // the others are written
  EXPECT_EQ(Lines(refused.out).size(), 8u);
  // Kept to show that the forced run writes the same bytes again.
  const auto front = testsupport::ReadBytes(out / "front-100x100.bmp");

  const KitRun forced = RunKit({"extract", "--force", "-o", out.string(), kit.string()});
  EXPECT_EQ(forced.status, 0) << Shown(forced);
  EXPECT_EQ(forced.err, "");
  // A 50 pixel wide row takes 52 bytes, so the three old bytes have become a full picture of 3678.
  EXPECT_EQ(testsupport::ReadBytes(old).size(), 1078u + 52 * 50);
  EXPECT_EQ(testsupport::ReadBytes(out / "front-100x100.bmp"), front);
}

TEST_F(Extract, AKitItCannotReadWritesNothing) {
  const auto sample = testsupport::ReadBytes(testsupport::Fixture(SampleKit));
  struct Case {
    const char* what;
    // Called when its case is reached, so each bad kit is created just before use.
    std::function<std::filesystem::path()> make;
    std::string error;  // after "KIT: "
  };
  const Case cases[] = {
      {"missing", [&] { return dir / "missing.fsh"; }, "Cannot read " + (dir / "missing.fsh").string() + ": "},
      {"a folder",
       [&] {
         std::filesystem::create_directory(dir / "folder.fsh");
         return dir / "folder.fsh";
       },
       "Cannot read " + (dir / "folder.fsh").string() + ": "},
      {"too short",
       [&] {
         // One byte below the smallest accepted size.
         testsupport::WriteBytes(dir / "short.fsh", {sample.begin(), sample.begin() + 24215});
         return dir / "short.fsh";
       },
       "Cannot use " + (dir / "short.fsh").string() +
           " as a kit file: the file is 24215 bytes long, shorter than a kit file (24216 bytes)."},
      {"another signature",
       [&] {
         std::vector<std::uint8_t> bytes = sample;
         // Turns "SHPI" into "SHXI" with the length unchanged, so only the signature can be the
         // reason for refusal.
         bytes[2] = 'X';
         testsupport::WriteBytes(dir / "other.fsh", bytes);
         return dir / "other.fsh";
       },
       "Cannot use " + (dir / "other.fsh").string() +
           " as a kit file: the file does not begin with the FSH signature \"SHPI\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = c.make();
    for (const char* format : {"bmp", "png"}) {
      const KitRun run = RunKit({"extract", "--format", format, "-o", out.string(), file.string()});
      EXPECT_EQ(run.status, 1) << Shown(run);
      EXPECT_EQ(run.out, "");
      const std::string lead = file.string() + ": " + c.error;
      // Only the start is compared, since the "Cannot read" cases end in a reason the table leaves
      // open. The next check keeps the message to one line.
      EXPECT_EQ(run.err.substr(0, lead.size()), lead) << Shown(run);
      EXPECT_EQ(Lines(run.err).size(), 1u) << Shown(run);
      // The kit has to be checked before the output folder is made.
      EXPECT_FALSE(std::filesystem::exists(out));
    }
  }
}

TEST_F(Extract, IntoAFolderThatCannotBeMade) {
  // An empty regular file takes the folder's name, so the folder cannot be created; its size at
  // the end shows it was left alone.
  testsupport::WriteBytes(out, {});
  const KitRun run = RunKit({"extract", "-o", out.string(), kit.string()});
  EXPECT_EQ(run.status, 1) << Shown(run);
  EXPECT_EQ(run.err, out.string() + ": Cannot make the folder " + out.string() + ": Not a directory.\n");
  EXPECT_EQ(std::filesystem::file_size(out), 0u);
}

}  // namespace
}  // namespace kittest
