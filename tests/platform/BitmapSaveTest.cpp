// SaveToStream of an 8-bit bitmap: the BMP layout the kit renderer reads back, and a
// round trip through the decoder.

#include <gtest/gtest.h>

#include <cstring>

#include "image/BitmapLoad.h"
#include "platform/Graphics.h"
#include "platform/Stream.h"
#include "platform/SysUtils.h"

namespace {

std::uint32_t U32(const TMemoryStream& s, int at) {
  std::uint32_t v;
  std::memcpy(&v, s.Memory() + at, 4);
  return v;
}
std::uint16_t U16(const TMemoryStream& s, int at) {
  std::uint16_t v;
  std::memcpy(&v, s.Memory() + at, 2);
  return v;
}

// A pf8bit picture whose index at (x, y) is 10 * y + x, with a table of its own.
void Fill(TBitmap& bitmap, int width, int height) {
  bitmap.SetPixelFormat(pf8bit);
  bitmap.SetWidth(width);
  bitmap.SetHeight(height);
  TPalette palette;
  for (int n = 0; n < PaletteSize; ++n)
    palette[n] = {std::uint8_t(n), std::uint8_t(255 - n), std::uint8_t(n / 2)};
  palette[200] = palette[3];  // a duplicate colour
  bitmap.SetPalette(palette);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap.ScanLine(y)[x] = std::uint8_t(10 * y + x);
}

TEST(SaveToStream, EightBitLayout) {
  TBitmap bitmap;
  Fill(bitmap, 5, 3);  // rows of 5 bytes and 3 bytes of fill
  TMemoryStream stream;
  bitmap.SaveToStream(stream);

  ASSERT_EQ(stream.Size(), 1078 + 8 * 3);
  EXPECT_EQ(U16(stream, 0), 0x4D42);
  EXPECT_EQ(U32(stream, 2), 1078u + 24u);  // bfSize
  EXPECT_EQ(U32(stream, 6), 0u);           // both reserved words
  EXPECT_EQ(U32(stream, 10), 1078u);       // bfOffBits
  EXPECT_EQ(U32(stream, 14), 40u);
  EXPECT_EQ(U32(stream, 18), 5u);
  EXPECT_EQ(U32(stream, 22), 3u);  // positive: bottom row first
  EXPECT_EQ(U16(stream, 26), 1);
  EXPECT_EQ(U16(stream, 28), 8);
  EXPECT_EQ(U32(stream, 30), 0u);
  EXPECT_EQ(U32(stream, 34), 24u);  // biSizeImage
  EXPECT_EQ(U32(stream, 46), 256u); // biClrUsed
  const std::uint8_t* table = stream.Memory() + 54;
  EXPECT_EQ(table[4 * 7 + 0], 7 / 2);      // blue
  EXPECT_EQ(table[4 * 7 + 1], 255 - 7);    // green
  EXPECT_EQ(table[4 * 7 + 2], 7);          // red
  const std::uint8_t* pixels = stream.Memory() + 1078;
  for (int row = 0; row < 3; ++row) {
    const int y = 2 - row;
    for (int x = 0; x < 5; ++x) EXPECT_EQ(pixels[8 * row + x], 10 * y + x);
    for (int fill = 5; fill < 8; ++fill) EXPECT_EQ(pixels[8 * row + fill], 0);
  }
}

TEST(SaveToStream, RoundTripKeepsSizeTableAndIndices) {
  for (const auto& [width, height] : {std::pair{5, 3}, std::pair{25, 25}, std::pair{64, 48}}) {
    SCOPED_TRACE(width);
    TBitmap original;
    Fill(original, width, height);
    TMemoryStream stream;
    original.SaveToStream(stream);
    stream.SetPosition(0);

    TBitmap copy;
    copy.SetPixelFormat(pf8bit);
    LoadBitmapPicture(copy, stream);
    ASSERT_EQ(copy.PixelFormat(), pf8bit);
    ASSERT_EQ(copy.Width(), width);
    ASSERT_EQ(copy.Height(), height);
    EXPECT_EQ(copy.Palette(), original.Palette());
    for (int y = 0; y < height; ++y)
      EXPECT_EQ(0, std::memcmp(copy.ScanLine(y), original.ScanLine(y), std::size_t(width))) << y;
  }
}

TEST(SaveToStream, TrueColourRoundTrip) {
  TBitmap original;
  original.SetWidth(3);
  original.SetHeight(2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      std::uint8_t* p = original.ScanLine(y) + 3 * x;
      p[0] = std::uint8_t(10 * x), p[1] = std::uint8_t(100 + y), p[2] = 200;
    }
  TMemoryStream stream;
  original.SaveToStream(stream);
  stream.SetPosition(0);
  TBitmap copy;
  LoadBitmapPicture(copy, stream);
  ASSERT_EQ(copy.PixelFormat(), pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(copy.Canvas()->Pixels(x, y), original.Canvas()->Pixels(x, y)) << x << "," << y;
}

TEST(Bitmap, SizeLimitAndPixelFormatConversion) {
  TBitmap bitmap;
  bitmap.SetWidth(100000);
  EXPECT_THROW(bitmap.SetHeight(100000), Exception);
  EXPECT_EQ(bitmap.Height(), 0);
  bitmap.SetWidth(-5);
  EXPECT_EQ(bitmap.Width(), 0);

  // True colour to 8-bit picks the nearest entry, and back again gives the entry's colour.
  bitmap.SetWidth(2);
  bitmap.SetHeight(1);
  std::uint8_t* p = bitmap.ScanLine(0);
  p[0] = 0, p[1] = 0, p[2] = 250;  // nearly red
  TPalette palette{};
  palette[9] = {255, 0, 0};
  bitmap.SetPalette(palette);
  bitmap.SetPixelFormat(pf8bit);
  EXPECT_EQ(bitmap.ScanLine(0)[0], 9);
  EXPECT_EQ(bitmap.ScanLine(0)[1], 0);  // black: entry 0 is the first black one
  bitmap.SetPixelFormat(pf24bit);
  EXPECT_EQ(bitmap.Canvas()->Pixels(0, 0), RGB(255, 0, 0));
}

}  // namespace
