// Inputs that the decoder fuzzer found, kept with the cases around them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/BitmapLoad.h"
#include "platform/graphics/Graphics.h"
#include "platform/Stream.h"
#include "platform/SysUtils.h"
#include "tests/support/BmpBuilder.h"

namespace {

using testsupport::Bmp8;
using testsupport::BmpBytes;

// 70 bytes: a 24-bit picture that claims 16777218 x 2 pixels and holds 16 bytes of them.
// Decoding it took over a second and more than 200 MB.
const std::vector<std::uint8_t> ClaimsHugeWidth = {
    0x42, 0x4d, 0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,
    0x28, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x13, 0x0b, 0x00, 0x00,
    0x13, 0x0b, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00};

// Decodes bytes; returns the exception's message, or "" when the picture loaded.
std::string Decode(const std::vector<std::uint8_t>& bytes, TBitmap& bitmap) {
  TMemoryStream stream;
  stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  try {
    LoadBitmapPicture(bitmap, stream);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

std::vector<std::uint8_t> WithPixelsAt(std::vector<std::uint8_t> bytes, std::uint32_t offset) {
  BITMAPFILEHEADER file;
  std::memcpy(&file, bytes.data(), sizeof file);
  file.bfOffBits = offset;
  std::memcpy(bytes.data(), &file, sizeof file);
  return bytes;
}

}  // namespace

// An uncompressed picture loads only when its file holds every row it claims.
TEST(DecoderFuzzRegression, UncompressedRowsMustBeInTheFile) {
  const std::vector<std::uint8_t> whole = BmpBytes(Bmp8(5, 3));  // rows of 8 bytes at 1078
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool loads;
  };
  const Case cases[] = {
      {"found by the fuzzer", ClaimsHugeWidth, false},
      {"every row, nothing more", whole, true},
      {"last byte of the row fill missing", Cut(whole, 1), false},
      {"a whole row missing", Cut(whole, 8), false},
      {"pixels said to start at the end", WithPixelsAt(whole, std::uint32_t(whole.size())), false},
      {"pixels said to start past the end", WithPixelsAt(whole, 1u << 31), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    const std::string message = Decode(c.bytes, bitmap);
    if (c.loads) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(bitmap.Width(), 5);
      EXPECT_EQ(bitmap.Height(), 3);
    } else {
      EXPECT_EQ(message, InvalidBitmapText);
      EXPECT_TRUE(bitmap.Empty());
    }
  }
}

namespace {

// 209 bytes with an unknown header size and a size of 1634493279 x 1952412531: the byte count
// of such a picture overflowed 64 bits in the size check itself.
const std::vector<std::uint8_t> SizeOverflowsByteCount = {
    0x42, 0x4d, 0x4e, 0x31, 0x30, 0x5f, 0x5f, 0x63, 0x78, 0x78, 0x61, 0x62, 0x69, 0x76,
    0x31, 0x31, 0x37, 0x5f, 0x5f, 0x63, 0x6c, 0x61, 0x73, 0x73, 0x5f, 0x74, 0x79, 0x70,
    0x65, 0x5f, 0x69, 0x6e, 0x66, 0x6f, 0x45, 0x7e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x76, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x06,
    0x00, 0x00, 0x00, 0x03, 0x40, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xee, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x10, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0x00, 0x80, 0x7f, 0x40, 0x00, 0x90, 0x6f, 0x48, 0x00, 0xa0, 0x5f, 0x50, 0x00, 0xb0,
    0x4f, 0x58, 0x00, 0xc0, 0x3f, 0x60, 0x00, 0xd0, 0x2f, 0x68, 0x00, 0xe0, 0x1f, 0x70,
    0x00, 0xf0, 0x0f, 0x78, 0x00, 0x12, 0x34, 0x00, 0x00, 0xab, 0xcd, 0x00, 0x00};

}  // namespace

TEST(DecoderFuzzRegression, HugeSizesAreRefusedWithoutOverflow) {
  TBitmap bitmap;
  EXPECT_EQ(Decode(SizeOverflowsByteCount, bitmap), InvalidBitmapText);  // a header of no known kind
  EXPECT_TRUE(bitmap.Empty());
}

// A few bytes of run-length data may describe any size; the bitmap they decode to is held to
// 16 MB (24-bit for 4-bit pictures, 8-bit for 8-bit ones) before anything is decoded.
TEST(DecoderFuzzRegression, RunLengthPicturesStaySmall) {
  struct Case {
    const char* name;
    std::int32_t width, height;
    std::uint16_t bits;
    bool loads;
  };
  const Case cases[] = {
      {"4-bit, 8192 x 8192 in 120 bytes", 8192, 8192, 4, false},
      {"4-bit, the largest that fits in 16 MB", 2364, 2365, 4, true},
      {"4-bit, one row more", 2364, 2366, 4, false},
      {"4-bit, top-down, one row more", 2364, -2366, 4, false},
      {"8-bit, 4096 x 4096", 4096, 4096, 8, true},
      {"8-bit, one column more", 4097, 4096, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    const std::string message =
        Decode(BmpBytes(testsupport::RunLengthFill(c.width, c.height, c.bits)), bitmap);
    if (c.loads) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(bitmap.Width(), c.width);
      EXPECT_EQ(bitmap.Height(), std::abs(c.height));
      EXPECT_EQ(bitmap.PixelFormat(), c.bits == 8 ? pf8bit : pf24bit);
    } else {
      EXPECT_EQ(message, RunLengthTooLargeText);
      EXPECT_TRUE(bitmap.Empty());
    }
  }
}
