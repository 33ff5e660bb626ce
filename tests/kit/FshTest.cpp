/*
 * Checks the kit file's fixed layout and the functions that prepare writes into it, mostly against
 * a sample kit. KitImageRange turns a call's bytes, offset, row width and padding into a range or
 * refuses the call, and ApplyKitRange puts the range into a copy in memory. The write tests then
 * compare both the range and everything around it. CheckKitFile runs on files in a temporary
 * folder.
 */
#include "kit/Fsh.h"
#include "kit/KitFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <optional>

#include "tests/support/TestSupport.h"

using namespace testsupport;

namespace {

const char* const SampleKit = "kit/sample-kit.fsh";

// Bottom-up BMP rows of width pixels with row fill: pixel (x, y) counted from the top holds
// y * width + x (mod 256); fill bytes hold 0xEE.
std::vector<std::uint8_t> BottomUpRows(int width, int height, int fill) {
  std::vector<std::uint8_t> rows;
  // The last row goes out first: at width 25, height 25 and fill 3 the output starts with 600 to
  // 624, stored mod 256 as 88 to 112, then three 0xEE.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) rows.push_back(static_cast<std::uint8_t>(y * width + x));
    rows.insert(rows.end(), fill, 0xEE);
  }
  return rows;
}

// Every byte outside [from, from + count) equals the original's.
void ExpectOnlyRangeChanged(const std::vector<std::uint8_t>& before,
                            const std::vector<std::uint8_t>& after, std::size_t from,
                            std::size_t count) {
  // Equal sizes keep the indexing below inside both vectors; a failure ends this helper only, and
  // the calling test goes on.
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i)
    if (i < from || i >= from + count) {
      ASSERT_EQ(before[i], after[i]) << "byte " << i;
    }
}

}  // namespace

TEST(ReverseBytes, ReversesInPlace) {
  struct Case {
    std::vector<std::uint8_t> in, out;
  } cases[] = {
      {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
      {{1, 2, 3, 4}, {4, 3, 2, 1}},
      {{7}, {7}},
      {{}, {}},
  };
  for (auto& c : cases) {
    ReverseBytes(c.in.data(), static_cast<std::int32_t>(c.in.size()));
    EXPECT_EQ(c.in, c.out);
  }
}

TEST(KitLayout, MatchesTheSampleKit) {
  // The sample kit holds 192 + ((x + 2y) mod 64) at every slot pixel, and a colour cube in
  // its kit range.
  const auto kit = ReadBytes(Fixture(SampleKit));
  ASSERT_GE(static_cast<std::int64_t>(kit.size()), KitFileMinSize);
  EXPECT_EQ(std::string(kit.begin(), kit.begin() + 4), KitSignature);
  for (const KitSlot& slot : KitLayout) {
    SCOPED_TRACE(slot.Offset);
    for (std::uint32_t y = 0; y < slot.Height; ++y)
      for (std::uint32_t x = 0; x < slot.Width; ++x)
        ASSERT_EQ(kit[slot.Offset + y * slot.Width + x], 192 + (x + 2 * y) % 64);
  }
  // The digits of k in base four give the colour, lowest digit in byte 2: k = 27 has digits 3, 2,
  // 1, so bytes 2, 1 and 0 hold 255, 170 and 85.
  for (int k = 0; k < 64; ++k) {
    const std::size_t entry = KitPaletteOffset + 4 * (KitRangeStart + k);
    EXPECT_EQ(kit[entry + 2], 85 * (k % 4));
    EXPECT_EQ(kit[entry + 1], 85 * ((k / 4) % 4));
    EXPECT_EQ(kit[entry + 0], 85 * (k / 16));
  }
  for (auto type : {KitImageType::Front, KitImageType::Back, KitImageType::Sleeve})
    for (int level = 0; level < KitLevels; ++level) {
      EXPECT_EQ(KitSlots(type)[level].Type, type);
      EXPECT_EQ(KitSlots(type)[level].Level, level);
    }
}

// The sample kit's bytes with one call of the writer put into them.
std::vector<std::uint8_t> WrittenInto(const KitImageWrite& write) {
  std::vector<std::uint8_t> kit = ReadBytes(Fixture(SampleKit));
  const std::optional<KitRange> range = KitImageRange(write);
  // ASSERT_TRUE cannot be used in a function that returns a value, so the if below keeps an empty
  // range from being read.
  EXPECT_TRUE(range);
  if (range) ApplyKitRange(kit, *range);
  return kit;
}

TEST(KitImageRange, PaletteCallWritesTheBytesUnchanged) {
  const auto before = ReadBytes(Fixture(SampleKit));
  std::vector<std::uint8_t> palette(KitPaletteBytes);
  std::iota(palette.begin(), palette.end(), 3);
  const auto after = WrittenInto({palette, KitPaletteOffset, 4, 0, false});
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), after.begin() + KitPaletteOffset));
  ExpectOnlyRangeChanged(before, after, KitPaletteOffset, KitPaletteBytes);
}

TEST(KitImageRange, FlipTurnsBottomUpRowsIntoTopDownRowsWithoutFill) {
  struct Case {
    int width, height, fill;
    std::int32_t offset;
  } cases[] = {
      {25, 25, 3, 23104},  // rows of 28 bytes
      {50, 50, 2, 18760},
      {64, 48, 0, 15672},
  };
  const auto before = ReadBytes(Fixture(SampleKit));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const auto after = WrittenInto({BottomUpRows(c.width, c.height, c.fill), c.offset, c.width, c.fill, true});
    // Once rows are top-down and unpadded, pixel (x, y) sits at y * width + x, so each slot byte
    // equals its own index mod 256.
    for (int i = 0; i < c.width * c.height; ++i)
      ASSERT_EQ(after[c.offset + i], static_cast<std::uint8_t>(i)) << "slot byte " << i;
    // Only pixels may land: 625 of the 700 bytes passed in the first case.
    ExpectOnlyRangeChanged(before, after, c.offset, c.width * c.height);
  }
}

TEST(KitImageRange, NoneForCallsOutsideItsConditions) {
  const std::vector<std::uint8_t> bytes(30, 1);
  // Each case breaks one condition: zero width, negative pad, 30 bytes that do not fill whole rows
  // of 4, negative offset. Pad -1 would make rows of 3, which divide 30 evenly, so its sign alone
  // must cause the refusal.
  struct Case {
    std::int32_t offset, width, pad;
  } cases[] = {{104, 0, 0}, {104, 4, -1}, {104, 4, 0}, {-1, 3, 0}};
  for (const auto& c : cases) EXPECT_FALSE(KitImageRange({bytes, c.offset, c.width, c.pad, true}));
}

TEST(CheckKitFile, AcceptsOnlyAnExistingFshFileOfTheFullLayout) {
  TempDir dir;
  const auto good = dir.Copy(SampleKit, "good.fsh");
  auto bytes = ReadBytes(good);
  auto shortKit = bytes;
  // One byte too short but with its signature intact, so only the length can be refused.
  shortKit.resize(KitFileMinSize - 1);
  WriteBytes(dir / "short.fsh", shortKit);
  auto unsigned_ = bytes;
  unsigned_[0] = 'X';
  WriteBytes(dir / "nosig.fsh", unsigned_);
  std::filesystem::create_directory(dir / "folder.fsh");

  struct Case {
    std::string name, problem;
  } cases[] = {
      {"good.fsh", ""},
      {"none.fsh", "the file does not exist"},
      {"short.fsh", "the file is 24215 bytes long, shorter than a kit file (24216 bytes)"},
      {"nosig.fsh", "the file does not begin with the FSH signature \"SHPI\""},
      {"folder.fsh", "it is not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome checked = CheckKitFile((dir / c.name).string());
    EXPECT_EQ(checked.Ok(), c.problem.empty());
    EXPECT_EQ(OutcomeText(checked), c.problem);
  }
  // The check must leave the disk alone: the good file keeps its bytes and the missing one is not
  // created.
  EXPECT_EQ(ReadBytes(good), bytes);
  EXPECT_FALSE(std::filesystem::exists(dir / "none.fsh"));
}
