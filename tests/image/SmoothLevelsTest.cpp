// Levels scaled from true-colour art: the filter keeps thin lines and flat colours, and one
// palette is chosen for every level, or a given one used with its own tie rule.

#include "image/SmoothLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "image/Resample.h"

namespace {

struct Art {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

Art Drawn(int width, int height, const std::function<PackedRgb(int x, int y)>& colour) {
  Art art{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const PackedRgb c = colour(x, y);
      // The alpha varies, and must take no part.
      art.rgba.insert(art.rgba.end(),
                      {std::uint8_t(RedOf(c)), std::uint8_t(GreenOf(c)), std::uint8_t(BlueOf(c)), std::uint8_t(x * 37)});
    }
  return art;
}

std::vector<std::uint8_t> Resampled(const Art& art, int width, int height) {
  return ResampleRgba(art.rgba.data(), art.width, art.height, width, height);
}

TEST(Resample, AFlatColourStaysExactlyThatColourAtEverySize) {
  const Art flat = Drawn(37, 23, [](int, int) { return PackRgb(201, 13, 99); });
  const int sizes[][2] = {{100, 100}, {25, 25}, {1, 1}, {37, 23}, {300, 7}, {1, 64}};
  for (const auto& size : sizes) {
    const std::vector<std::uint8_t> out = Resampled(flat, size[0], size[1]);
    ASSERT_EQ(out.size(), std::size_t(size[0]) * std::size_t(size[1]) * 3);
    for (std::size_t i = 0; i < out.size(); i += 3)
      ASSERT_EQ(PackRgb(out[i], out[i + 1], out[i + 2]), PackRgb(201, 13, 99)) << size[0] << " x " << size[1];
  }
}

TEST(Resample, AtItsOwnSizeAPictureIsUnchanged) {
  const Art noise = Drawn(31, 17, [](int x, int y) { return PackedRgb((x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFF; });
  const std::vector<std::uint8_t> out = Resampled(noise, 31, 17);
  for (std::size_t i = 0; i < out.size() / 3; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(out[3 * i + std::size_t(c)], noise.rgba[4 * i + std::size_t(c)]) << i;
}

// One line of ten: nearest-neighbour sampling keeps a whole line or none; the filter gives
// every new pixel the line's share of the light.
TEST(Resample, ThinLinesKeepTheirWeightWhenThePictureShrinks) {
  const Art lines = Drawn(1000, 40, [](int x, int) { return x % 10 == 3 ? PackRgb(255, 255, 255) : PackRgb(0, 0, 0); });
  const std::vector<std::uint8_t> out = Resampled(lines, 100, 4);
  for (std::size_t y = 0; y < 4; ++y)
    for (std::size_t x = 3; x < 97; ++x)  // the ends see only the lines on one side
      for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(out[(y * 100 + x) * 3 + c], 25.5, 2.0) << x;

  // Stripes of two pixels halved: grey between the stripes' colours, away from the ends.
  const Art stripes = Drawn(64, 8, [](int x, int) { return x % 2 ? PackRgb(200, 100, 0) : PackRgb(0, 100, 200); });
  const std::vector<std::uint8_t> half = Resampled(stripes, 32, 4);
  for (int x = 3; x < 29; ++x) {
    EXPECT_NEAR(half[3 * std::size_t(x)], 100, 2) << x;
    EXPECT_NEAR(half[3 * std::size_t(x) + 2], 100, 2) << x;
  }
}

TEST(Resample, AnEdgeStaysSharpAndInPlace) {
  // Left half red, right half blue, 400 wide into 100: the edge falls between pixels 49 and 50.
  const Art edge = Drawn(400, 4, [](int x, int) { return x < 200 ? PackRgb(255, 0, 0) : PackRgb(0, 0, 255); });
  const std::vector<std::uint8_t> out = Resampled(edge, 100, 1);
  for (int x = 0; x < 100; ++x) {
    const int red = out[3 * std::size_t(x)];
    if (x < 47) {
      EXPECT_GE(red, 250) << x;
    } else if (x > 52) {
      EXPECT_LE(red, 5) << x;
    }
  }
  EXPECT_GT(out[3 * 49], out[3 * 50]);
  EXPECT_GT(out[3 * 49], 128);
  EXPECT_LT(out[3 * 50], 128);
}

const LevelSize FrontSizes[] = {{100, 100}, {50, 50}, {25, 25}};

TEST(SmoothLevels, OnePaletteServesEveryLevel) {
  // A gradient of far more colours than the palette holds.
  const Art art = Drawn(300, 200, [](int x, int y) { return PackRgb(x * 255 / 299, y * 255 / 199, (x + y) % 256); });
  LevelColours colours;
  colours.MaxColours = 63;
  for (const bool dither : {false, true}) {
    colours.Dither = dither;
    const SmoothLevels levels = MakeSmoothLevels(art.rgba.data(), art.width, art.height, FrontSizes, colours);
    ASSERT_LE(levels.Palette.size(), 63u);
    ASSERT_GE(levels.Palette.size(), 32u);
    EXPECT_TRUE(std::is_sorted(levels.Palette.begin(), levels.Palette.end()));
    ASSERT_EQ(levels.Indices.size(), 3u);
    std::set<std::uint8_t> used;
    for (std::size_t l = 0; l < 3; ++l) {
      ASSERT_EQ(levels.Indices[l].size(), std::size_t(FrontSizes[l].Width) * std::size_t(FrontSizes[l].Height));
      for (const std::uint8_t v : levels.Indices[l]) {
        ASSERT_LT(v, levels.Palette.size());
        used.insert(v);
      }
    }
    EXPECT_GE(used.size(), levels.Palette.size() - 2) << "dither " << dither;
    // Each level's pixels stay near the art scaled to its size.
    for (std::size_t l = 0; l < 3; ++l) {
      const std::vector<std::uint8_t> scaled = Resampled(art, FrontSizes[l].Width, FrontSizes[l].Height);
      double error = 0;
      for (std::size_t i = 0; i < levels.Indices[l].size(); ++i) {
        const PackedRgb c = levels.Palette[levels.Indices[l][i]];
        error += std::abs(RedOf(c) - scaled[3 * i]) + std::abs(GreenOf(c) - scaled[3 * i + 1]) +
                 std::abs(BlueOf(c) - scaled[3 * i + 2]);
      }
      EXPECT_LT(error / double(levels.Indices[l].size()), dither ? 40.0 : 30.0) << "level " << l << ", dither " << dither;
    }
  }
}

TEST(SmoothLevels, FewColoursInLargeAreasAreKeptExactly) {
  // Three broad bands: inside each the filter gives the band's colour exactly.
  const std::vector<PackedRgb> bands = {PackRgb(250, 10, 10), PackRgb(10, 250, 10), PackRgb(10, 10, 250)};
  const Art art = Drawn(600, 600, [&](int, int y) { return bands[std::size_t(y / 200)]; });
  LevelColours colours;
  colours.MaxColours = 63;
  const SmoothLevels levels = MakeSmoothLevels(art.rgba.data(), art.width, art.height, FrontSizes, colours);
  for (const PackedRgb band : bands)
    EXPECT_NE(std::find(levels.Palette.begin(), levels.Palette.end(), band), levels.Palette.end());
  EXPECT_EQ(levels.Palette[levels.Indices[0][100 * 10 + 50]], bands[0]);
  EXPECT_EQ(levels.Palette[levels.Indices[0][100 * 50 + 50]], bands[1]);
  EXPECT_EQ(levels.Palette[levels.Indices[2][25 * 22 + 3]], bands[2]);
}

TEST(SmoothLevels, AGivenPaletteIsTakenAsItStandsWithTheLowestIndexOnATie) {
  const PackedRgb grey = PackRgb(120, 120, 120);
  LevelColours colours;
  colours.Fixed = {PackRgb(0, 0, 0), grey, PackRgb(255, 255, 255), grey, PackRgb(130, 120, 120)};
  // Between black and white: plainly the grey; dithered, black and white mix in to come
  // nearer the wanted colour.
  const Art art = Drawn(200, 200, [&](int, int) { return PackRgb(160, 160, 160); });
  const SmoothLevels plain = MakeSmoothLevels(art.rgba.data(), art.width, art.height, FrontSizes, colours);
  EXPECT_EQ(plain.Palette, colours.Fixed);
  for (const auto& level : plain.Indices)
    for (const std::uint8_t v : level) ASSERT_EQ(v, 4);
  const Art greyArt = Drawn(200, 200, [&](int, int) { return grey; });
  const SmoothLevels tie = MakeSmoothLevels(greyArt.rgba.data(), greyArt.width, greyArt.height, FrontSizes, colours);
  for (const auto& level : tie.Indices)
    for (const std::uint8_t v : level) ASSERT_EQ(v, 1);
}

}  // namespace
