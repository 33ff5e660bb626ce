// Turning a true-colour picture into an 8-bit one: exact when the colours fit the limit, the
// quantiser's palette otherwise, the BMP layout with row fill, and the same bytes on every
// run whatever the number of cores.

#include "image/ConvertToEightBit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "image/ConvertPicture.h"
#include "image/Dither.h"
#include "image/Quantise.h"

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // top row first

  PackedRgb At(int x, int y) const {
    const std::uint8_t* p = rgb.data() + 3 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
    return PackRgb(p[0], p[1], p[2]);
  }
};

Picture Drawn(int width, int height, const std::function<PackedRgb(int x, int y)>& colour) {
  Picture picture{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const PackedRgb c = colour(x, y);
      picture.rgb.insert(picture.rgb.end(), {std::uint8_t(RedOf(c)), std::uint8_t(GreenOf(c)), std::uint8_t(BlueOf(c))});
    }
  return picture;
}

// colours[i] for pixel i, top row first, row by row.
Picture OfColours(int width, int height, const std::vector<PackedRgb>& colours) {
  return Drawn(width, height, [&](int x, int y) { return colours[(std::size_t(y) * std::size_t(width) + std::size_t(x)) % colours.size()]; });
}

std::uint32_t RowBytes(const GBitmap& image) {
  return std::uint32_t(image.InfoHeader.biWidth) + RowFill(std::uint32_t(image.InfoHeader.biWidth));
}

std::uint8_t ValueAt(const GBitmap& image, int x, int y) {
  return image.Pixels[std::size_t(image.InfoHeader.biHeight - 1 - y) * RowBytes(image) + std::size_t(x)];
}

PackedRgb EntryColour(const RGBQUAD& e) { return PackRgb(e.rgbRed, e.rgbGreen, e.rgbBlue); }

PackedRgb Shown(const GBitmap& image, int x, int y) { return EntryColour(image.Palette[ValueAt(image, x, y)]); }

std::vector<std::uint8_t> Bytes(const GBitmap& image) {
  std::vector<std::uint8_t> bytes(PixelOffset + image.InfoHeader.biSizeImage);
  std::memcpy(bytes.data(), &image.FileHeader, sizeof image.FileHeader);
  std::memcpy(bytes.data() + sizeof image.FileHeader, &image.InfoHeader, sizeof image.InfoHeader);
  std::memcpy(bytes.data() + PaletteOffset, image.Palette, PaletteBytes);
  std::memcpy(bytes.data() + PixelOffset, image.Pixels.get(), image.InfoHeader.biSizeImage);
  return bytes;
}

// The headers and row fill every converted picture has.
void ExpectLayout(const GBitmap& image, const Picture& picture) {
  const std::uint32_t rowBytes = std::uint32_t(picture.width) + RowFill(std::uint32_t(picture.width));
  // The file header is packed: its fields are compared by value.
  EXPECT_EQ(std::uint16_t(image.FileHeader.bfType), BmpSignature);
  EXPECT_EQ(std::uint32_t(image.FileHeader.bfOffBits), PixelOffset);
  EXPECT_EQ(std::uint32_t(image.FileHeader.bfSize), PixelOffset + rowBytes * std::uint32_t(picture.height));
  EXPECT_EQ(image.InfoHeader.biWidth, picture.width);
  EXPECT_EQ(image.InfoHeader.biHeight, picture.height);
  EXPECT_EQ(image.InfoHeader.biBitCount, 8);
  EXPECT_EQ(image.InfoHeader.biSizeImage, rowBytes * std::uint32_t(picture.height));
  for (int y = 0; y < picture.height; ++y)
    for (std::uint32_t x = std::uint32_t(picture.width); x < rowBytes; ++x)
      EXPECT_EQ(image.Pixels[std::size_t(y) * rowBytes + x], 0) << "row fill";
}

std::vector<PackedRgb> Distinct(const Picture& picture) {
  std::set<PackedRgb> colours;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) colours.insert(picture.At(x, y));
  return {colours.begin(), colours.end()};
}

std::vector<PackedRgb> Spread(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::set<PackedRgb> colours;
  while (colours.size() < std::size_t(count)) colours.insert(PackedRgb(random() & 0xFFFFFF));
  std::vector<PackedRgb> shuffled(colours.begin(), colours.end());
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  return shuffled;
}

// A 2-D colour field of many thousand colours.
Picture Field(int width, int height) {
  return Drawn(width, height, [&](int x, int y) {
    return PackRgb(255 * x / std::max(1, width - 1), 255 * y / std::max(1, height - 1),
                   255 - 255 * (x + y) / std::max(1, width + height - 2));
  });
}

TEST(ConvertToEightBit, ColoursWithinTheLimitStayExactly) {
  struct Case {
    const char* what;
    Picture picture;
    int limit;
  };
  const Case cases[] = {
      {"one pixel", OfColours(1, 1, {0x123456}), OwnPaletteColours},
      {"one colour with row fill", OfColours(5, 3, {0xFFFFFF}), OwnPaletteColours},
      {"63 colours", OfColours(21, 9, Spread(63, 1)), OwnPaletteColours},
      {"63 colours, one pixel wide", OfColours(1, 70, Spread(63, 2)), OwnPaletteColours},
      {"63 colours, one row", OfColours(63, 1, Spread(63, 3)), OwnPaletteColours},
      {"256 colours", OfColours(30, 20, Spread(256, 4)), PaletteEntries},
      {"black among others", OfColours(6, 6, {0x000000, 0x010000, 0xFFFFFF}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GBitmap image;
    ConvertToEightBit(image, c.picture.rgb.data(), c.picture.width, c.picture.height, c.limit);
    ExpectLayout(image, c.picture);
    const std::vector<PackedRgb> colours = Distinct(c.picture);
    for (std::size_t k = 0; k < std::size_t(PaletteEntries); ++k) {
      if (k < colours.size()) {
        EXPECT_EQ(EntryColour(image.Palette[k]), colours[k]) << k;  // ascending red, green, blue
      } else {
        const RGBQUAD zero{};
        EXPECT_EQ(std::memcmp(&image.Palette[k], &zero, sizeof zero), 0) << k;
      }
    }
    for (int y = 0; y < c.picture.height; ++y)
      for (int x = 0; x < c.picture.width; ++x) ASSERT_EQ(Shown(image, x, y), c.picture.At(x, y)) << x << "," << y;
  }
}

TEST(ConvertToEightBit, MoreColoursThanTheLimitGetTheQuantisersPalette) {
  struct Case {
    const char* what;
    Picture picture;
    int limit;
  };
  const Case cases[] = {
      {"64 colours at 63", OfColours(16, 8, Spread(64, 5)), OwnPaletteColours},
      {"a field at 63, one pixel wide", Field(1, 300), OwnPaletteColours},
      {"a field at 63 with row fill", Field(37, 29), OwnPaletteColours},
      {"257 colours at 256", OfColours(40, 10, Spread(257, 6)), PaletteEntries},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GBitmap image;
    ConvertToEightBit(image, c.picture.rgb.data(), c.picture.width, c.picture.height, c.limit);
    ExpectLayout(image, c.picture);
    const std::vector<PackedRgb> palette = QuantisePixels(c.picture.rgb.data(), c.picture.rgb.size() / 3, c.limit);
    ASSERT_LE(palette.size(), std::size_t(c.limit));
    for (std::size_t k = 0; k < palette.size(); ++k) EXPECT_EQ(EntryColour(image.Palette[k]), palette[k]);
    // Each pixel its nearest palette colour.
    for (int y = 0; y < c.picture.height; ++y)
      for (int x = 0; x < c.picture.width; ++x) {
        const std::uint8_t v = ValueAt(image, x, y);
        ASSERT_LT(v, palette.size());
        for (const PackedRgb other : palette)
          ASSERT_LE(ColourDistance(c.picture.At(x, y), palette[v]), ColourDistance(c.picture.At(x, y), other));
      }
  }
}

TEST(ConvertToEightBit, TheFourArgumentFormIsTheLimitOf256) {
  const Picture picture = Field(50, 40);
  GBitmap plain, limited;
  ConvertToEightBit(plain, picture.rgb.data(), picture.width, picture.height);
  ConvertToEightBit(limited, picture.rgb.data(), picture.width, picture.height, PaletteEntries, false);
  EXPECT_EQ(Bytes(plain), Bytes(limited));
}

// A decoded picture's pixels of four bytes (the fourth, alpha, taking no part) convert to
// the very bytes its colours of three bytes give: exact colours, the quantiser's, dithered,
// and a large picture mapped on the finer grid in runs of one colour.
TEST(ConvertToEightBit, FourBytesAPixelGiveWhatThreeGive) {
  struct Case {
    const char* what;
    Picture picture;
    int limit;
    bool dither;
  };
  Picture large = Field(1200, 900);
  for (std::size_t i = 0; i < large.rgb.size(); i += 6) std::copy_n(&large.rgb[i], 3, &large.rgb[i + 3]);
  const Case cases[] = {
      {"colours that fit", OfColours(16, 8, Spread(40, 3)), OwnPaletteColours, false},
      {"the quantiser's palette", Field(37, 29), OwnPaletteColours, false},
      {"dithered", Field(37, 29), OwnPaletteColours, true},
      {"a large picture in runs", large, OwnPaletteColours, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> rgba;
    for (std::size_t i = 0; i < c.picture.rgb.size(); i += 3)
      rgba.insert(rgba.end(), {c.picture.rgb[i], c.picture.rgb[i + 1], c.picture.rgb[i + 2], std::uint8_t(i * 7)});
    GBitmap three, four;
    ConvertToEightBit(three, c.picture.rgb.data(), c.picture.width, c.picture.height, c.limit, c.dither);
    ConvertToEightBit(four, rgba.data(), c.picture.width, c.picture.height, c.limit, c.dither, 4);
    EXPECT_EQ(Bytes(four), Bytes(three));
  }
}

// Dithered, each row the ditherer's, bottom row first: rows with fill and rows without (which
// are dithered in place and turned over), an odd and an even number of them.
TEST(ConvertToEightBit, DitheredRowsAreTheDitherersBottomUp) {
  for (const auto& [width, height] : {std::pair{37, 29}, std::pair{40, 30}, std::pair{40, 31}, std::pair{4, 1}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const Picture picture = Field(width, height);
    GBitmap image;
    ConvertToEightBit(image, picture.rgb.data(), width, height, OwnPaletteColours, true);
    const std::vector<PackedRgb> palette = QuantisePixels(picture.rgb.data(), picture.rgb.size() / 3, OwnPaletteColours);
    std::vector<std::uint8_t> dithered(std::size_t(width) * std::size_t(height));
    DitherRgbPixels(picture.rgb.data(), width, height, palette, dithered.data());
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) wrong += ValueAt(image, x, y) != dithered[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    EXPECT_EQ(wrong, 0);
  }
}

// A decoded picture that may be let go of converts to the same file as one that must stay:
// its colours and the dithered ones (packed where they lie), and a table's colours.
TEST(ConvertedBmpFile, TheSameFileWhenThePictureMayBeLetGo) {
  const Picture field = Field(40, 30);
  DecodedPicture colours{40, 30, false, 32, {}, {}};
  for (std::size_t i = 0; i < field.rgb.size(); i += 3)
    colours.Pixels.insert(colours.Pixels.end(), {field.rgb[i], field.rgb[i + 1], field.rgb[i + 2], 255});
  DecodedPicture table{16, 9, true, 8, {}, {}};
  for (int i = 0; i < 16 * 9; ++i) table.Pixels.push_back(std::uint8_t(i % 70));
  for (int k = 0; k < 70; ++k) table.Colours.push_back({std::uint8_t(k * 3), std::uint8_t(255 - k), std::uint8_t(k * k), 0});
  for (const DecodedPicture* picture : {&colours, &table})
    for (const bool dither : {false, true}) {
      SCOPED_TRACE(std::string(picture->Indexed ? "a table's colours" : "colours") + (dither ? ", dithered" : ""));
      int kept = 0, letGo = 0;
      const std::vector<std::uint8_t> file = ConvertedBmpFile(*picture, OwnPaletteColours, dither, kept);
      DecodedPicture copy = *picture;
      EXPECT_EQ(ConvertedBmpFile(std::move(copy), OwnPaletteColours, dither, letGo), file);
      EXPECT_EQ(letGo, kept);
      EXPECT_TRUE(copy.Pixels.empty());
    }
}

// The pixels are mapped in parts on several cores when there are enough of them: the result
// is what one walk over them gives, and the same on every run.
TEST(ConvertToEightBit, TheSameBytesOnEveryRunAndForAnyNumberOfParts) {
  std::mt19937 random(21);
  Picture picture = Field(1700, 1300);  // more than two million pixels: two parts or more
  for (std::uint8_t& byte : picture.rgb) byte = std::uint8_t(std::clamp(int(byte) + int(random() % 7) - 3, 0, 255));
  GBitmap first, second;
  ConvertToEightBit(first, picture.rgb.data(), picture.width, picture.height, OwnPaletteColours);
  ConvertToEightBit(second, picture.rgb.data(), picture.width, picture.height, OwnPaletteColours);
  ASSERT_EQ(Bytes(first), Bytes(second));
  const std::vector<PackedRgb> palette = QuantisePixels(picture.rgb.data(), picture.rgb.size() / 3, OwnPaletteColours);
  const NearestColour nearest(palette);
  int wrong = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) wrong += ValueAt(first, x, y) != nearest.Index(picture.At(x, y));
  EXPECT_EQ(wrong, 0);

  // Dithered, and at 256 colours.
  const Picture small = Field(300, 200);
  for (const auto& [colours, dither] : {std::pair{OwnPaletteColours, true}, std::pair{PaletteEntries, false}}) {
    GBitmap one, other;
    ConvertToEightBit(one, small.rgb.data(), small.width, small.height, colours, dither);
    ConvertToEightBit(other, small.rgb.data(), small.width, small.height, colours, dither);
    EXPECT_EQ(Bytes(one), Bytes(other)) << colours << (dither ? ", dithered" : "");
  }
}

// The mean over each block of 4 x 4 pixels: what the eye sees of a fine pattern.
double BlockError(const GBitmap& image, const Picture& picture) {
  double error = 0;
  int blocks = 0;
  for (int by = 0; by + 4 <= picture.height; by += 4)
    for (int bx = 0; bx + 4 <= picture.width; bx += 4, ++blocks) {
      int difference[3] = {0, 0, 0};
      for (int y = by; y < by + 4; ++y)
        for (int x = bx; x < bx + 4; ++x) {
          const PackedRgb want = picture.At(x, y), got = Shown(image, x, y);
          difference[0] += RedOf(got) - RedOf(want);
          difference[1] += GreenOf(got) - GreenOf(want);
          difference[2] += BlueOf(got) - BlueOf(want);
        }
      for (const int d : difference) error += std::abs(d) / 16.0;
    }
  return error / (3.0 * blocks);
}

TEST(ConvertToEightBit, DitheringMatchesAGradientBetterOnAverage) {
  const Picture picture = Field(128, 96);
  GBitmap plain, dithered;
  ConvertToEightBit(plain, picture.rgb.data(), picture.width, picture.height, OwnPaletteColours, false);
  ConvertToEightBit(dithered, picture.rgb.data(), picture.width, picture.height, OwnPaletteColours, true);
  EXPECT_EQ(std::memcmp(plain.Palette, dithered.Palette, PaletteBytes), 0);  // the same colours, placed otherwise
  ExpectLayout(dithered, picture);
  EXPECT_LT(BlockError(dithered, picture), BlockError(plain, picture) / 2);

  // Colours that fit the limit have no error to spread.
  const Picture few = OfColours(9, 7, Spread(40, 8));
  GBitmap exact, exactDithered;
  ConvertToEightBit(exact, few.rgb.data(), few.width, few.height, OwnPaletteColours, false);
  ConvertToEightBit(exactDithered, few.rgb.data(), few.width, few.height, OwnPaletteColours, true);
  EXPECT_EQ(Bytes(exact), Bytes(exactDithered));
}

}  // namespace
