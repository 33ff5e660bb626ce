// A bitmap's size limit, and its conversions between true colour and its colour table.

#include <gtest/gtest.h>

#include "platform/graphics/Graphics.h"
#include "platform/SysUtils.h"

namespace {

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
