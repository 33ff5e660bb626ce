// The histogram and the renumbering of the pixels, and the split of a walk into parts that
// run side by side.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "image/PixelParts.h"
#include "image/PixelValues.h"
#include "tests/image/PaletteTestSupport.h"

using namespace palettetest;

namespace {

struct Range {
  int part;
  std::size_t begin, end;
};

TEST(WalkInParts, ConsecutiveAlignedRangesCoverEveryPixelOnce) {
  struct Case {
    std::size_t count;
    int parts;
    int partsRun;
  };
  const Case cases[] = {
      {0, 1, 1},
      {5, 1, 1},
      {100, 3, 3},  // parts shorter than a cache line may be empty
      {2 * MinPartPixels + 63, 2, 2},
      {3 * MinPartPixels + 5, 3, 3},
      {8 * MinPartPixels + 1, MaxPixelParts, MaxPixelParts},
      {1000, 0, 1},
      {1000, MaxPixelParts + 5, MaxPixelParts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " pixels in " << c.parts << " parts");
    std::mutex guard;
    std::vector<Range> ranges;
    WalkInParts(c.count, c.parts, [&](int part, std::size_t begin, std::size_t end) {
      const std::lock_guard<std::mutex> lock(guard);
      ranges.push_back({part, begin, end});
    });
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.part < b.part; });
    ASSERT_EQ(ranges.size(), static_cast<std::size_t>(c.partsRun));
    std::size_t next = 0;
    for (int part = 0; part < c.partsRun; ++part) {
      EXPECT_EQ(ranges[part].part, part);
      EXPECT_EQ(ranges[part].begin, next);
      EXPECT_LE(ranges[part].begin, ranges[part].end);
      if (part > 0) {
        EXPECT_EQ(ranges[part].begin % PartAlignment, 0u);
      }
      next = ranges[part].end;
    }
    EXPECT_EQ(next, c.count);
  }
}

// Each part walks the same range twice, and between() sees every first walk done and no
// second one begun.
TEST(WalkInPartsTwice, BetweenSeparatesTheTwoWalksOfEveryPart) {
  const std::pair<std::size_t, int> cases[] = {{0, 1}, {5, 1}, {100, 3}, {8 * MinPartPixels + 1, MaxPixelParts}};
  for (const auto& [count, parts] : cases) {
    SCOPED_TRACE(testing::Message() << count << " pixels in " << parts << " parts");
    std::mutex guard;
    std::vector<Range> firsts, seconds;
    int betweens = 0;
    WalkInPartsTwice(
        count, parts,
        [&](int part, std::size_t begin, std::size_t end) {
          const std::lock_guard<std::mutex> lock(guard);
          EXPECT_EQ(betweens, 0);
          firsts.push_back({part, begin, end});
        },
        [&] {
          const std::lock_guard<std::mutex> lock(guard);
          EXPECT_EQ(firsts.size(), static_cast<std::size_t>(parts));
          EXPECT_TRUE(seconds.empty());
          ++betweens;
        },
        [&](int part, std::size_t begin, std::size_t end) {
          const std::lock_guard<std::mutex> lock(guard);
          EXPECT_EQ(betweens, 1);
          seconds.push_back({part, begin, end});
        });
    EXPECT_EQ(betweens, 1);
    auto byPart = [](const Range& a, const Range& b) { return a.part < b.part; };
    std::sort(firsts.begin(), firsts.end(), byPart);
    std::sort(seconds.begin(), seconds.end(), byPart);
    ASSERT_EQ(seconds.size(), firsts.size());
    for (std::size_t i = 0; i < firsts.size(); ++i) {
      EXPECT_EQ(seconds[i].part, firsts[i].part);
      EXPECT_EQ(seconds[i].begin, firsts[i].begin);
      EXPECT_EQ(seconds[i].end, firsts[i].end);
    }
  }
}

// The threads kept for the walks serve one walk at a time: walks begun at once on other
// threads, or from inside a part, are walked whole by their own callers, and every walk
// still sees each of its parts once.
TEST(WalkInParts, WalksAtOnceAndWithinAPartEachSeeTheirPartsOnce) {
  constexpr std::size_t Count = 8 * MinPartPixels + 1;
  constexpr int Callers = 4, Rounds = 25, Parts = MaxPixelParts;
  std::atomic<int> failures{0};
  auto walkChecked = [&](bool nested) {
    std::array<std::atomic<int>, Parts> seen{};
    std::atomic<std::size_t> covered{0};
    WalkInParts(Count, Parts, [&](int part, std::size_t begin, std::size_t end) {
      seen[part].fetch_add(1);
      covered.fetch_add(end - begin);
      if (nested && part == 1) {
        std::atomic<int> inner{0};
        WalkInParts(Count, 3, [&](int, std::size_t, std::size_t) { inner.fetch_add(1); });
        if (inner.load() != 3) failures.fetch_add(1);
      }
    });
    for (const auto& times : seen)
      if (times.load() != 1) failures.fetch_add(1);
    if (covered.load() != Count) failures.fetch_add(1);
  };
  std::vector<std::thread> callers;
  for (int c = 0; c < Callers; ++c)
    callers.emplace_back([&, c] {
      for (int round = 0; round < Rounds; ++round) walkChecked(c == 0 && round % 2 == 0);
    });
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(PixelPartsFor, SmallPicturesStayWhole) {
  EXPECT_EQ(PixelPartsFor(0), 1);
  EXPECT_EQ(PixelPartsFor(2 * MinPartPixels - 1), 1);
  const int large = PixelPartsFor(100 * MinPartPixels);
  EXPECT_GE(large, 1);
  EXPECT_LE(large, MaxPixelParts);
}

// Large enough to be walked in parts on a machine of several cores, with an odd tail: runs
// of one value across the part boundaries, and noise between them.
TEST(PixelWalks, LargePictureCountedAndRenumberedAsByOneLoop) {
  std::vector<std::uint8_t> pixels(3 * MinPartPixels + 13);
  std::mt19937 random(7);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>(i / 4099 % 3 == 0 ? random() : i / 4099 % 251);
  GBitmap image;
  SetPixels(image, pixels);

  ValueCounts expected{};
  for (std::uint8_t value : pixels) ++expected[value];
  EXPECT_EQ(CountPixelValues(image), expected);

  ValueMap map;
  for (int v = 0; v < PaletteEntries; ++v) map[v] = static_cast<std::uint8_t>(v * 37 + 11);
  for (std::uint8_t& value : pixels) value = map[value];
  GBitmap again;
  CopyPicture(image, again);
  RemapPixelValues(image, map);
  EXPECT_TRUE(PixelsOf(image) == pixels);

  // Counted and renumbered in one walk: the map is made from the whole picture's counts.
  RemapByCounts(again, [&](const ValueCounts& counts) {
    EXPECT_EQ(counts, expected);
    return map;
  });
  EXPECT_TRUE(PixelsOf(again) == pixels);
  RemapByCounts(again, [](const ValueCounts&) { return IdentityValueMap(); });
  EXPECT_TRUE(PixelsOf(again) == pixels);
}

// The renumbering may take many pixels a step: every length around a step, values from both
// halves of the table, and the pixels past the last whole step.
TEST(PixelWalks, RenumberedAsByOneLoopAtEveryLengthAroundAStep) {
  ValueMap map;
  for (int v = 0; v < PaletteEntries; ++v) map[v] = static_cast<std::uint8_t>(255 - v * 3);
  std::mt19937 random(11);
  for (std::size_t length : {0, 1, 63, 64, 65, 127, 128, 129, 200, 4099}) {
    SCOPED_TRACE(testing::Message() << length << " pixels");
    std::vector<std::uint8_t> pixels(length);
    for (std::size_t i = 0; i < length; ++i)
      pixels[i] = static_cast<std::uint8_t>(i < PaletteEntries ? 255 - i : random());
    GBitmap image;
    SetPixels(image, pixels);
    RemapPixelValues(image, map);
    for (std::uint8_t& value : pixels) value = map[value];
    EXPECT_TRUE(PixelsOf(image) == pixels);
  }
}

}  // namespace
