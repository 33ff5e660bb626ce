// The quantiser: exact colours when they fit, a palette of at most N colours otherwise, the
// same for the same histogram however it is handed over, and a nearest-colour search that
// gives what a search of every entry gives.

#include "image/Quantise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The nearest entry by a search of every entry, the lowest index on a tie.
int NearestByEveryEntry(const std::vector<PackedRgb>& palette, PackedRgb colour) {
  int best = 0;
  for (std::size_t k = 1; k < palette.size(); ++k)
    if (ColourDistance(colour, palette[k]) < ColourDistance(colour, palette[std::size_t(best)])) best = int(k);
  return best;
}

// Mean squared error a channel of the pixels against their nearest palette colour.
double MeanSquaredError(const std::vector<std::uint8_t>& rgb, const std::vector<PackedRgb>& palette) {
  const NearestColour nearest(palette);
  double sum = 0;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    const PackedRgb colour = PackRgb(rgb[i], rgb[i + 1], rgb[i + 2]);
    sum += ColourDistance(colour, palette[std::size_t(nearest.Index(colour))]);
  }
  return sum / double(rgb.size());
}

double Psnr(double meanSquaredError) { return 10 * std::log10(255.0 * 255.0 / meanSquaredError); }

std::vector<WeightedColour> HistogramOf(const std::vector<std::uint8_t>& rgb) {
  std::vector<WeightedColour> histogram;
  for (std::size_t i = 0; i < rgb.size(); i += 3) histogram.push_back({PackRgb(rgb[i], rgb[i + 1], rgb[i + 2]), 1});
  return histogram;
}

// A smooth picture: red along x, green along y, blue along the diagonal, a little noise.
std::vector<std::uint8_t> Smooth(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int noise = int(random() % 5) - 2;
      rgb.push_back(std::uint8_t(std::clamp(255 * x / std::max(1, width - 1) + noise, 0, 255)));
      rgb.push_back(std::uint8_t(std::clamp(255 * y / std::max(1, height - 1) - noise, 0, 255)));
      rgb.push_back(std::uint8_t(255 * (x + y) / std::max(1, width + height - 2)));
    }
  return rgb;
}

TEST(QuantisePalette, ColoursThatFitAreThePaletteInAscendingOrder) {
  // Repeats add up, colours of weight 0 take no part, the fourth byte is no colour.
  const std::vector<WeightedColour> colours = {
      {0x00FF00, 3}, {0x102030, 1}, {0xFF000000 | 0x0000FF, 2}, {0x00FF00, 4}, {0xABCDEF, 0}, {0x000000, 9}};
  EXPECT_EQ(QuantisePalette(colours, 4), (std::vector<PackedRgb>{0x000000, 0x0000FF, 0x00FF00, 0x102030}));
  EXPECT_EQ(QuantisePalette(colours, 256), (std::vector<PackedRgb>{0x000000, 0x0000FF, 0x00FF00, 0x102030}));
  EXPECT_TRUE(QuantisePalette({}, 63).empty());
  EXPECT_TRUE(QuantisePalette(std::vector<WeightedColour>{{0x123456, 0}}, 63).empty());
  EXPECT_EQ(QuantisePalette(std::vector<WeightedColour>{{0x123456, 5}}, 1), std::vector<PackedRgb>{0x123456});
}

TEST(QuantisePalette, MoreColoursThanTheLimitGiveAtMostTheLimitDistinctAndSorted) {
  std::mt19937 random(7);
  for (const int limit : {1, 2, 63, 64, 256}) {
    SCOPED_TRACE(limit);
    std::vector<WeightedColour> colours;
    for (int i = 0; i < 3000; ++i) colours.push_back({PackedRgb(random() & 0xFFFFFF), std::uint32_t(random() % 50 + 1)});
    const std::vector<PackedRgb> palette = QuantisePalette(colours, limit);
    EXPECT_EQ(palette.size(), std::size_t(limit));  // far more colours than the limit: every one is used
    EXPECT_TRUE(std::is_sorted(palette.begin(), palette.end()));
    EXPECT_EQ(std::adjacent_find(palette.begin(), palette.end()), palette.end());
  }
}

// The palette for the eye groups colours with red and blue scaled down, where near colours
// fall together, and scales them back up, where the top values could overshoot.
TEST(QuantisePaletteForTheEye, ColoursThatFitAreKeptExactlyThoughScaledTheyFallTogether) {
  const std::vector<WeightedColour> colours = {
      {0x010000, 5}, {0x020000, 5}, {0x000001, 2}, {0x000002, 2}, {0xFFFFFF, 1}};
  EXPECT_EQ(QuantisePaletteForTheEye(colours, 63),
            (std::vector<PackedRgb>{0x000001, 0x000002, 0x010000, 0x020000, 0xFFFFFF}));
  EXPECT_TRUE(QuantisePaletteForTheEye({}, 63).empty());
}

TEST(QuantisePaletteForTheEye, KeepsLargeAreasOfTheTopValuesAndCostsLittleSquaredError) {
  // Large areas of pure red, pure blue and white beside a smooth picture.
  std::vector<std::uint8_t> rgb = Smooth(100, 100, 11);
  for (const PackedRgb colour : {0xFF0000u, 0x0000FFu, 0xFFFFFFu})
    for (int i = 0; i < 2000; ++i)
      rgb.insert(rgb.end(), {std::uint8_t(RedOf(colour)), std::uint8_t(GreenOf(colour)), std::uint8_t(BlueOf(colour))});
  const std::vector<WeightedColour> histogram = HistogramOf(rgb);
  for (const int limit : {63, 256}) {
    SCOPED_TRACE(limit);
    const std::vector<PackedRgb> palette = QuantisePaletteForTheEye(histogram, limit);
    EXPECT_LE(palette.size(), std::size_t(limit));
    EXPECT_TRUE(std::is_sorted(palette.begin(), palette.end()));
    EXPECT_EQ(std::adjacent_find(palette.begin(), palette.end()), palette.end());
    for (const PackedRgb colour : {0xFF0000u, 0x0000FFu, 0xFFFFFFu})
      EXPECT_NE(std::find(palette.begin(), palette.end(), colour), palette.end()) << std::hex << colour;
    // Not tuned for squared error, but never far from the palette that is.
    EXPECT_LE(MeanSquaredError(rgb, palette), 1.2 * MeanSquaredError(rgb, QuantisePalette(histogram, limit)));
  }
}

// The same histogram in another order, split into repeats, or as the pixels themselves.
TEST(QuantisePalette, TheHistogramAloneDecides) {
  const std::vector<std::uint8_t> rgb = Smooth(120, 90, 3);
  std::vector<WeightedColour> histogram = HistogramOf(rgb);
  const std::vector<PackedRgb> palette = QuantisePalette(histogram, 63);
  EXPECT_EQ(QuantisePalette(histogram, 63), palette);
  std::shuffle(histogram.begin(), histogram.end(), std::mt19937(5));
  EXPECT_EQ(QuantisePalette(histogram, 63), palette);
  EXPECT_EQ(QuantisePixels(rgb.data(), rgb.size() / 3, 63), palette);
}

// Past a million pixels the colours are counted as they come; past MaxExactColours they are
// gathered into cells. Either way the pixels give what their histogram gives, in runs of one
// colour, at the switch from counting to cells, and from pixels of four bytes.
TEST(QuantisePixels, ALargePictureGivesWhatItsHistogramGives) {
  enum class Kind { Smooth, Cycle };
  struct Case {
    const char* what;
    Kind kind;
    unsigned colours;  // Smooth: a mask of the colour's bits; Cycle: how many in turn
    bool gathered;     // more colours than are kept exactly
  };
  const Case cases[] = {
      {"few colours, counted", Kind::Smooth, 0xE0E0C0, false},
      {"colours gathered into cells", Kind::Smooth, 0xFFFFFF, true},
      {"as many colours as are kept exactly", Kind::Cycle, unsigned(MaxExactColours), false},
      {"one colour more", Kind::Cycle, unsigned(MaxExactColours) + 1, true},
  };
  const int width = 1100, height = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> rgb = Smooth(width, height, 11);
    std::mt19937 random(13);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      // Cycle: runs of three pixels of one colour, the colours spread over the cube.
      const PackedRgb colour = c.kind == Kind::Smooth
                                   ? (PackRgb(rgb[i], rgb[i + 1], rgb[i + 2]) ^ (random() & 0x0F0F0F)) & c.colours
                                   : PackedRgb((i / 9 % c.colours) * 251u) & 0xFFFFFF;
      rgb[i] = std::uint8_t(RedOf(colour)), rgb[i + 1] = std::uint8_t(GreenOf(colour)), rgb[i + 2] = std::uint8_t(BlueOf(colour));
    }
    std::vector<WeightedColour> histogram = HistogramOf(rgb);
    std::vector<PackedRgb> distinct;
    for (const WeightedColour& h : histogram) distinct.push_back(h.Colour);
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::size_t(std::unique(distinct.begin(), distinct.end()) - distinct.begin()) > MaxExactColours, c.gathered);
    const std::vector<PackedRgb> palette = QuantisePixels(rgb.data(), rgb.size() / 3, 63);
    EXPECT_EQ(palette, QuantisePalette(histogram, 63));
    EXPECT_EQ(palette.size(), 63u);
    std::vector<std::uint8_t> rgba;
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], std::uint8_t(i)});
    EXPECT_EQ(QuantisePixels(rgba.data(), rgba.size() / 4, 63, 4), palette);
  }
}

// A smooth ramp of 256 greys wants about 4 levels a step: no pixel is far from its colour.
TEST(QuantisePixels, AGradientKeepsItsSteps) {
  std::vector<std::uint8_t> grey;
  for (int i = 0; i < 1024; ++i) grey.insert(grey.end(), 3, std::uint8_t(i / 4));
  const std::vector<PackedRgb> palette = QuantisePixels(grey.data(), grey.size() / 3, 63);
  ASSERT_EQ(palette.size(), 63u);
  const NearestColour nearest(palette);
  for (int level = 0; level < 256; ++level) {
    const PackedRgb colour = PackRgb(level, level, level);
    const PackedRgb got = palette[std::size_t(nearest.Index(colour))];
    EXPECT_LE(ColourDistance(colour, got), 3 * 3 * 3) << level;  // within 3 a channel
  }
  EXPECT_GT(Psnr(MeanSquaredError(grey, palette)), 46.0);

  // A colourful one: far better than a fixed cube of 4 x 4 x 4 levels.
  const std::vector<std::uint8_t> rgb = Smooth(100, 100, 1);
  std::vector<PackedRgb> cube;
  for (int r = 0; r < 4; ++r)
    for (int g = 0; g < 4; ++g)
      for (int b = 0; b < 4; ++b) cube.push_back(PackRgb(r * 85, g * 85, b * 85));
  EXPECT_LT(MeanSquaredError(rgb, QuantisePixels(rgb.data(), rgb.size() / 3, 63)), MeanSquaredError(rgb, cube) / 4);
}

TEST(NearestColour, FindsWhatASearchOfEveryEntryFinds) {
  std::mt19937 random(17);
  struct Case {
    const char* what;
    std::vector<PackedRgb> palette;
  };
  std::vector<Case> cases;
  cases.push_back({"one colour", {0x808080}});
  cases.push_back({"black and white", {0x000000, 0xFFFFFF}});
  std::vector<PackedRgb> ties;  // equal colours and equal distances: the lowest index
  for (int i = 0; i < 40; ++i) ties.push_back(PackRgb(int(random() % 3) * 127, int(random() % 3) * 127, 0));
  cases.push_back({"repeats and ties", ties});
  std::vector<PackedRgb> many;
  for (int i = 0; i < 256; ++i) many.push_back(PackedRgb(random() & 0xFFFFFF));
  cases.push_back({"256 colours", many});
  std::vector<PackedRgb> close;
  for (int i = 0; i < 63; ++i) close.push_back(PackRgb(100 + int(random() % 9), 100 + int(random() % 9), 100 + int(random() % 9)));
  cases.push_back({"63 close colours", close});

  for (const Case& c : cases)
    for (const int bits : {1, 3, 4, 5, 6}) {
      SCOPED_TRACE(std::string(c.what) + ", grid bits " + std::to_string(bits));
      const NearestColour nearest(c.palette, bits);
      EXPECT_EQ(nearest.Size(), c.palette.size());
      std::vector<PackedRgb> probes = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FFFF, 0x7F8081};
      for (const PackedRgb colour : c.palette) probes.push_back(colour);
      for (int i = 0; i < 20000; ++i) probes.push_back(PackedRgb(random() & 0xFFFFFF));
      int wrong = 0;
      for (const PackedRgb colour : probes) wrong += nearest.Index(colour) != NearestByEveryEntry(c.palette, colour);
      EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
