#include "image/PictureDecode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "image/ConvertToEightBit.h"
#include "platform/ByteOrder.h"

// Only the two formats, from memory, the same code on every machine: no SIMD paths, whose
// rounding could differ between the native build and WebAssembly.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_SIMD
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ASSERT(x) ((void)0)
#include <stb_image.h>

namespace {

constexpr std::uint8_t PngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t JpegSignature[] = {0xFF, 0xD8, 0xFF};
constexpr int Channels = 4;
constexpr std::size_t PngWidthAt = 16;  // in the header chunk, then the height

bool StartsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

const char* FormatName(PictureKind kind) { return kind == PictureKind::Png ? "PNG" : "JPEG"; }

struct StbFree {
  void operator()(void* p) const { stbi_image_free(p); }
};

PictureDecoded DecodeWithStb(std::span<const std::uint8_t> bytes, PictureKind kind, const std::string& name,
                             DecodedPicture& picture, Outcome& why) {
  const auto damaged = [&] {
    why = NotLoaded(name, Refused(Problem::FormatDamaged, {FormatName(kind), stbi_failure_reason()}));
    return PictureDecoded::Refused;
  };
  if (bytes.size() > std::size_t(std::numeric_limits<int>::max())) return damaged();
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = int(bytes.size());
  int width = 0, height = 0, stored = 0;
  // The size first: nothing is decoded for a picture too large to convert. A PNG says it
  // in its first chunk, even where stb_image finds it too large to say.
  std::int64_t sides[2] = {};
  if (kind == PictureKind::Png) {
    sides[0] = ReadBig(bytes.data(), bytes.size(), PngWidthAt, 4);
    sides[1] = ReadBig(bytes.data(), bytes.size(), PngWidthAt + 4, 4);
  } else if (stbi_info_from_memory(data, length, &width, &height, &stored)) {
    sides[0] = width, sides[1] = height;
  }
  // Each side may be up to 2^32: compared by division, never multiplied.
  if (sides[0] > 0 && sides[1] > MaxConvertedPixels / sides[0]) {
    why = TooLargeToConvert(name, sides[0], sides[1]);
    return PictureDecoded::Refused;
  }
  DecodedPicture decoded;
  if (stbi_is_16_bit_from_memory(data, length)) {
    const std::unique_ptr<stbi_us, StbFree> wide(stbi_load_16_from_memory(data, length, &width, &height, &stored, Channels));
    if (!wide) return damaged();
    const std::size_t count = std::size_t(width) * std::size_t(height) * Channels;
    decoded.Pixels.resize(count);
    // Rounded to the nearest of 256 levels.
    for (std::size_t i = 0; i < count; ++i) decoded.Pixels[i] = std::uint8_t((wide.get()[i] * 255u + 32767u) / 65535u);
  } else {
    const std::unique_ptr<stbi_uc, StbFree> narrow(stbi_load_from_memory(data, length, &width, &height, &stored, Channels));
    if (!narrow) return damaged();
    decoded.Pixels.assign(narrow.get(), narrow.get() + std::size_t(width) * std::size_t(height) * Channels);
  }
  decoded.Width = width;
  decoded.Height = height;
  decoded.BitCount = 32;
  picture = std::move(decoded);
  return PictureDecoded::Decoded;
}

}  // namespace

PictureKind PictureKindOf(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return PictureKind::Bmp;
  if (StartsWith(bytes, PngSignature)) return PictureKind::Png;
  if (StartsWith(bytes, JpegSignature)) return PictureKind::Jpeg;
  return PictureKind::Other;
}

PictureDecoded DecodePicture(std::span<const std::uint8_t> bytes, const std::string& name, DecodedPicture& picture,
                             Outcome& why) {
  picture = {};
  why = Done();
  const PictureKind kind = PictureKindOf(bytes);
  if (kind == PictureKind::Other) return PictureDecoded::NotRead;
  if (kind != PictureKind::Bmp) return DecodeWithStb(bytes, kind, name, picture, why);
  BmpRefusal refusal;
  const BmpLayout layout = ReadBmpLayout(bytes.first(std::min(bytes.size(), BmpLayoutBytes)), bytes.size(), refusal);
  const std::int64_t pixels = std::int64_t(layout.Width) * layout.Height;
  if (refusal == BmpRefusal::TooLarge || refusal == BmpRefusal::RunLengthTooLarge ||
      (refusal == BmpRefusal::None && pixels > MaxConvertedPixels)) {
    why = TooLargeToConvert(name, layout.Width, layout.Height);
    return PictureDecoded::Refused;
  }
  if (refusal == BmpRefusal::None) refusal = DecodeBmp(bytes, picture);
  if (refusal == BmpRefusal::None) return PictureDecoded::Decoded;
  why = BmpDamaged(name, BmpRefusalProblem(refusal));
  return PictureDecoded::Refused;
}

Outcome NotLoaded(const std::string& name, Outcome why) {
  const OutcomeKind kind = why.Kind;
  return About(Because(kind, Problem::PictureNotLoaded, std::move(why)), name);
}

Outcome NotConverted(const std::string& name, Outcome why) {
  const OutcomeKind kind = why.Kind;
  return About(Because(kind, Problem::PictureNotConverted, std::move(why)), name);
}

Outcome TooLargeToConvert(const std::string& name, std::int64_t width, std::int64_t height) {
  return NotConverted(name, Refused(Problem::PictureTooLarge, {std::to_string(width), std::to_string(height)}));
}
