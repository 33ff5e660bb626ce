// Inputs that the decoder fuzzer found, kept with the cases around them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Graphics.h"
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
    bitmap.LoadFromStream(stream);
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
