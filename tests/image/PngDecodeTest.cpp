// The engine's own decoding of true-colour PNGs, into the buffer the pixels end in: the very
// pixels stb_image gives, or its very refusal, for every filter, image data in one chunk
// or many, more data than the image or less, and the PNGs it leaves to stb_image whole;
// from bytes it may use up or from bytes it must leave alone.

#include <gtest/gtest.h>

#include <QByteArray>

#include <stb_image.h>

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "image/PictureDecode.h"
#include "platform/Checksum.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutBig(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
  PutBig(png, std::uint32_t(data.size()));
  const std::size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBig(png, Crc32(png.data() + typeAt, png.size() - typeAt));
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

struct Png {
  int width = 37, height = 23;
  int channels = 3;     // 3: red, green, blue; 4: and alpha
  int idatBytes = 0;    // the image data cut into chunks of this many bytes (0: one chunk)
  int rowsMore = 0;     // rows of zeros past the image's (less than 0: rows short)
  int badFilterRow = -1;
  std::size_t cutData = 0;  // bytes taken off the end of the compressed data
  bool trns = false;    // a transparent colour, which stb_image applies itself

  Bytes Make() const {
    const std::size_t stride = std::size_t(width) * std::size_t(channels);
    Bytes raw, prior(stride, 0);
    for (int y = 0; y < height + rowsMore; ++y) {
      Bytes row(stride);
      for (std::size_t i = 0; i < stride; ++i) row[i] = std::uint8_t(y < height ? (i * 29 + std::size_t(y) * 7) ^ (i * i) : 0);
      const int filter = y >= height ? 0 : y == badFilterRow ? 5 : y % 5;  // every filter in turn
      raw.push_back(std::uint8_t(filter));
      for (std::size_t i = 0; i < stride; ++i) {
        const int a = i >= std::size_t(channels) ? row[i - std::size_t(channels)] : 0, b = prior[i],
                  c = i >= std::size_t(channels) ? prior[i - std::size_t(channels)] : 0;
        const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? Paeth(a, b, c) : 0;
        raw.push_back(std::uint8_t(row[i] - predicted));
      }
      prior = row;
    }
    if (rowsMore < 0) raw.resize(raw.size() - std::size_t(-rowsMore) * (stride + 1));
    // qCompress puts the length before the zlib stream.
    const QByteArray packed = qCompress(reinterpret_cast<const uchar*>(raw.data()), int(raw.size()), 9);
    Bytes zlib(packed.begin() + 4, packed.end() - std::ptrdiff_t(cutData));

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutBig(header, std::uint32_t(width));
    PutBig(header, std::uint32_t(height));
    header.insert(header.end(), {8, std::uint8_t(channels == 3 ? 2 : 6), 0, 0, 0});
    Chunk(png, "IHDR", header);
    Chunk(png, "tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'});
    if (trns) Chunk(png, "tRNS", {0, 7, 0, 7, 0, 7});
    const std::size_t piece = idatBytes > 0 ? std::size_t(idatBytes) : zlib.size();
    for (std::size_t at = 0; at < zlib.size(); at += piece)
      Chunk(png, "IDAT", Bytes(zlib.begin() + std::ptrdiff_t(at), zlib.begin() + std::ptrdiff_t(std::min(zlib.size(), at + piece))));
    Chunk(png, "IEND", {});
    return png;
  }
};

TEST(PictureDecode, TrueColourPngGivesWhatStbImageGives) {
  struct Case {
    const char* what;
    Png png;
  };
  const auto with = [](auto change) {
    Png png;
    change(png);
    return png;
  };
  const Case cases[] = {
      {"red, green and blue in one chunk", Png{}},
      {"with alpha, in chunks of 7 bytes", with([](Png& p) { p.channels = 4, p.idatBytes = 7; })},
      {"one pixel", with([](Png& p) { p.width = 1, p.height = 1; })},
      {"data past the image's", with([](Png& p) { p.rowsMore = 3, p.idatBytes = 100; })},
      {"a row short", with([](Png& p) { p.rowsMore = -1, p.idatBytes = 50; })},
      {"a filter that is none", with([](Png& p) { p.badFilterRow = 9; })},
      {"compressed data cut short", with([](Png& p) { p.cutData = 30, p.idatBytes = 64; })},
      {"a transparent colour", with([](Png& p) { p.trns = true, p.idatBytes = 64; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes png = c.png.Make();
    int width = 0, height = 0, stored = 0;
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> expected(
        stbi_load_from_memory(png.data(), int(png.size()), &width, &height, &stored, 4), &stbi_image_free);
    const std::string reason = expected ? "" : stbi_failure_reason();
    for (const bool usedUp : {false, true}) {
      SCOPED_TRACE(usedUp ? "from bytes it may use up" : "from bytes it leaves alone");
      DecodedPicture picture;
      Outcome why;
      Bytes bytes = png;
      const PictureDecoded result = usedUp ? DecodePicture(std::move(bytes), "p.png", picture, why)
                                           : DecodePicture(std::span<const std::uint8_t>(bytes), "p.png", picture, why);
      EXPECT_EQ(bytes.empty(), usedUp);
      if (!expected) {
        EXPECT_EQ(result, PictureDecoded::Refused);
        EXPECT_EQ(OutcomeText(why), "Cannot load p.png: its PNG data is damaged (" + reason + ").");
        continue;
      }
      ASSERT_EQ(result, PictureDecoded::Decoded) << OutcomeText(why);
      EXPECT_EQ(picture.Width, width);
      EXPECT_EQ(picture.Height, height);
      EXPECT_EQ(picture.Pixels, Bytes(expected.get(), expected.get() + std::size_t(width) * std::size_t(height) * 4));
    }
  }
}

// A palette PNG of one row: its colours (red, green, blue each), the alpha of its first
// entries, and the row's indices.
Bytes PalettePng(const Bytes& colours, const Bytes& alphas, const Bytes& indices) {
  Bytes raw = {0};  // no filter
  raw.insert(raw.end(), indices.begin(), indices.end());
  const QByteArray packed = qCompress(reinterpret_cast<const uchar*>(raw.data()), int(raw.size()), 9);
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBig(header, std::uint32_t(indices.size()));
  PutBig(header, 1);
  header.insert(header.end(), {8, 3, 0, 0, 0});
  Chunk(png, "IHDR", header);
  Chunk(png, "PLTE", colours);
  if (!alphas.empty()) Chunk(png, "tRNS", alphas);
  Chunk(png, "IDAT", Bytes(packed.begin() + 4, packed.end()));
  Chunk(png, "IEND", {});
  return png;
}

// Fills the stack below the caller with one value, where a decoder's tables will lie, so
// that an entry nobody set shows.
[[gnu::noinline]] void DirtyTheStack() {
  volatile std::uint8_t junk[1 << 16];
  for (std::size_t i = 0; i < sizeof junk; ++i) junk[i] = 0xA5;
}

TEST(PictureDecode, EveryIndexOfAPalettePngHasAColour) {
  Bytes whole;
  for (int i = 0; i < 256; ++i) whole.insert(whole.end(), {std::uint8_t(i), std::uint8_t(255 - i), 7});
  struct Case {
    const char* what;
    Bytes colours, alphas, indices;
    Bytes expected;  // red, green, blue and alpha a pixel; empty: stb_image's own refusal
  };
  const Case cases[] = {
      {"an index past the palette is black", {10, 20, 30}, {}, {0, 1, 200}, {10, 20, 30, 255, 0, 0, 0, 255, 0, 0, 0, 255}},
      {"a whole palette as it is", whole, {}, {0, 255}, {0, 255, 7, 255, 255, 0, 7, 255}},
      {"transparency within the palette", {1, 2, 3, 4, 5, 6}, {0}, {0, 1, 9}, {1, 2, 3, 0, 4, 5, 6, 255, 0, 0, 0, 255}},
      {"more transparency than colours", {1, 2, 3}, {0, 0}, {0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes png = PalettePng(c.colours, c.alphas, c.indices);
    DecodedPicture picture;
    Outcome why;
    DirtyTheStack();
    const PictureDecoded result = DecodePicture(std::span<const std::uint8_t>(png), "p.png", picture, why);
    if (c.expected.empty()) {
      int width = 0, height = 0, stored = 0;
      EXPECT_EQ(stbi_load_from_memory(png.data(), int(png.size()), &width, &height, &stored, 4), nullptr);
      EXPECT_EQ(result, PictureDecoded::Refused);
      EXPECT_EQ(OutcomeText(why), "Cannot load p.png: its PNG data is damaged (" + std::string(stbi_failure_reason()) + ").");
      continue;
    }
    ASSERT_EQ(result, PictureDecoded::Decoded) << OutcomeText(why);
    EXPECT_EQ(picture.Pixels, c.expected);
  }
}

// Longer than stb_image can count: refused in words, whatever an earlier decoding left.
TEST(PictureDecode, AFileLongerThanStbImageCountsIsRefusedInWords) {
  const std::size_t size = std::size_t(std::numeric_limits<int>::max()) + 1;
  void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(at, MAP_FAILED);
  const Bytes head = Png{}.Make();
  std::memcpy(at, head.data(), head.size());
  DecodedPicture picture;
  Outcome why;
  const Bytes cut = PalettePng({1, 2, 3}, {0, 0}, {0});  // leaves a reason of its own behind
  EXPECT_EQ(DecodePicture(std::span<const std::uint8_t>(cut), "cut.png", picture, why), PictureDecoded::Refused);
  const PictureDecoded result =
      DecodePicture(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(at), size), "big.png", picture, why);
  munmap(at, size);
  EXPECT_EQ(result, PictureDecoded::Refused);
  EXPECT_EQ(OutcomeText(why), "Cannot load big.png: its PNG data is damaged (too large).");
}

}  // namespace
