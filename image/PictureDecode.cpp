#include "image/PictureDecode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "image/ConvertToEightBit.h"
#include "platform/ByteOrder.h"
#include "platform/Checksum.h"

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

// ---- true-colour PNG straight into its pixels -------------------------------------------
//
// The common PNG of art, 8 bits a channel of red, green and blue (with or without alpha),
// not interlaced, is decoded here with stb_image's own inflate, to the very bytes
// stb_image gives, but into the buffer the pixels end in: the image data is inflated into
// the end of it and each row unfiltered from there to its place, so that neither stb_image's
// inflated copy nor its finished copy is ever held beside the pixels. Any other PNG, or
// any of this kind with a chunk stb_image treats otherwise, goes to stb_image whole.

constexpr std::size_t ChunkHead = 8, ChunkCrc = 4, IhdrBytes = 13;
constexpr std::uint32_t MaxIdat = std::uint32_t(1) << 30;   // stb_image's own limits
constexpr std::uint32_t MaxPngSide = std::uint32_t(1) << 24;

constexpr std::uint32_t ChunkType(const char (&name)[5]) {
  return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
         std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

struct PngPlan {
  std::uint32_t Width = 0, Height = 0;
  int Channels = 0;  // 3 or 4
  std::vector<std::pair<std::size_t, std::size_t>> Idat;  // offset and length of each chunk's data
  std::size_t IdatBytes = 0;
};

// Whether the file is a PNG of the kind decoded here, read to its IEND as stb_image reads it.
bool PlanTrueColourPng(std::span<const std::uint8_t> bytes, PngPlan& plan) {
  std::size_t at = sizeof PngSignature;
  bool first = true;
  for (;;) {
    if (bytes.size() - at < ChunkHead) return false;
    const std::uint32_t length = ReadBig(bytes.data(), bytes.size(), at, 4);
    const std::uint32_t type = ReadBig(bytes.data(), bytes.size(), at + 4, 4);
    const std::size_t data = at + ChunkHead;
    if (bytes.size() - data < std::size_t(length) + ChunkCrc) return false;
    if (first != (type == ChunkType("IHDR"))) return false;
    if (type == ChunkType("IHDR")) {
      first = false;
      if (length != IhdrBytes) return false;
      const std::uint8_t* h = bytes.data() + data;
      plan.Width = ReadBig(bytes.data(), bytes.size(), data, 4);
      plan.Height = ReadBig(bytes.data(), bytes.size(), data + 4, 4);
      const int depth = h[8], colour = h[9];
      if (depth != 8 || (colour != 2 && colour != 6) || h[10] != 0 || h[11] != 0 || h[12] != 0) return false;
      plan.Channels = colour == 2 ? 3 : 4;
      if (plan.Width == 0 || plan.Height == 0 || plan.Width > MaxPngSide || plan.Height > MaxPngSide ||
          std::uint64_t(plan.Width) * plan.Height > std::uint64_t(MaxConvertedPixels) ||
          (std::uint32_t(1) << 30) / plan.Width / std::uint32_t(plan.Channels) < plan.Height)
        return false;
    } else if (type == ChunkType("IDAT")) {
      if (length > MaxIdat - plan.IdatBytes) return false;
      plan.Idat.push_back({data, length});
      plan.IdatBytes += length;
    } else if (type == ChunkType("IEND")) {
      return !plan.Idat.empty();
    } else if (type == ChunkType("PLTE") || type == ChunkType("tRNS") || type == ChunkType("CgBI") ||
               (type & (std::uint32_t(1) << 29)) == 0) {
      return false;  // stb_image reads these, or refuses them
    }
    at = data + length + ChunkCrc;
  }
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Unfilters the rows that lie at raw (each its filter byte, then stride bytes) into pixels
// of four bytes from out; raw may lie in the end of the same buffer, as far in as the rows
// of four bytes leave free. False after telling stb_image why, as it would.
bool UnfilterRows(const std::uint8_t* raw, std::uint8_t* out, const PngPlan& plan) {
  const std::size_t n = std::size_t(plan.Channels), stride = std::size_t(plan.Width) * n;
  std::vector<std::uint8_t> rows(2 * stride, 0);
  std::uint8_t *prior = rows.data(), *row = rows.data() + stride;
  for (std::size_t y = 0; y < plan.Height; ++y, raw += stride + 1) {
    const int filter = raw[0];
    std::memcpy(row, raw + 1, stride);  // before the row of four bytes may cover it
    switch (filter) {
      case 0: break;
      case 1:
        for (std::size_t i = n; i < stride; ++i) row[i] = std::uint8_t(row[i] + row[i - n]);
        break;
      case 2:
        for (std::size_t i = 0; i < stride; ++i) row[i] = std::uint8_t(row[i] + prior[i]);
        break;
      case 3:
        for (std::size_t i = 0; i < n; ++i) row[i] = std::uint8_t(row[i] + (prior[i] >> 1));
        for (std::size_t i = n; i < stride; ++i) row[i] = std::uint8_t(row[i] + ((row[i - n] + prior[i]) >> 1));
        break;
      case 4:
        for (std::size_t i = 0; i < n; ++i) row[i] = std::uint8_t(row[i] + prior[i]);
        for (std::size_t i = n; i < stride; ++i) row[i] = std::uint8_t(row[i] + Paeth(row[i - n], prior[i], prior[i - n]));
        break;
      default: return stbi__err("invalid filter", "Corrupt PNG");
    }
    std::uint8_t* to = out + y * std::size_t(plan.Width) * 4;
    if (n == 4) {
      std::memcpy(to, row, stride);
    } else {
      for (std::size_t x = 0; x < plan.Width; ++x, to += 4) {
        to[0] = row[3 * x], to[1] = row[3 * x + 1], to[2] = row[3 * x + 2], to[3] = 255;
      }
    }
    std::swap(prior, row);
  }
  return true;
}

// The pixels of a PNG that PlanTrueColourPng took, as stb_image would give them with four
// channels; bytes, when given, may be used up. False after telling stb_image why.
bool DecodeTrueColourPng(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* owned, const PngPlan& plan,
                         std::vector<std::uint8_t>& pixels) {
  // The image data in one piece: a chunk where it lies, several gathered, in the file's own
  // bytes when they may be used up.
  const std::uint8_t* idat = bytes.data() + plan.Idat[0].first;
  std::vector<std::uint8_t> gathered;
  if (plan.Idat.size() > 1) {
    std::uint8_t* to = nullptr;
    if (owned) {
      to = owned->data();  // each chunk's data moves only towards the front
    } else {
      gathered.resize(plan.IdatBytes);
      to = gathered.data();
    }
    idat = to;
    for (const auto& [offset, length] : plan.Idat) {
      std::memmove(to, bytes.data() + offset, length);
      to += length;
    }
  }
  const std::size_t stride = std::size_t(plan.Width) * std::size_t(plan.Channels);
  const std::size_t rawBytes = (stride + 1) * plan.Height;
  const std::size_t pixelBytes = std::size_t(plan.Width) * plan.Height * 4;
  const std::size_t size = std::max(pixelBytes, rawBytes);
  pixels.resize(size);
  std::uint8_t* raw = pixels.data() + (size - rawBytes);
  const int inflated = stbi_zlib_decode_buffer(reinterpret_cast<char*>(raw), int(rawBytes),
                                               reinterpret_cast<const char*>(idat), int(plan.IdatBytes));
  if (inflated < 0) {
    // Data past the image's: stb_image inflates it all into a buffer that grows, and takes
    // the image from the start of it.
    if (std::strcmp(stbi_failure_reason(), "output buffer limit") != 0) return false;
    int length = 0;
    const std::unique_ptr<char, StbFree> whole(stbi_zlib_decode_malloc_guesssize_headerflag(
        reinterpret_cast<const char*>(idat), int(plan.IdatBytes), int(rawBytes), &length, 1));
    if (!whole) return false;
    if (std::size_t(length) < rawBytes) return stbi__err("not enough pixels", "Corrupt PNG");
    std::memcpy(raw, whole.get(), rawBytes);
  } else if (std::size_t(inflated) < rawBytes) {
    return stbi__err("not enough pixels", "Corrupt PNG");
  }
  if (owned) std::vector<std::uint8_t>().swap(*owned);
  if (!UnfilterRows(raw, pixels.data(), plan)) return false;
  pixels.resize(pixelBytes);
  return true;
}

// A palette PNG's first palette filled out to 256 colours with black, or nothing when it
// needs no filling. stb_image sets only the entries a palette gives, and an index past
// them would take whatever its table held before. A file that stb_image refuses for its
// palette (none given, or more transparency entries than colours) is left as it is.
std::vector<std::uint8_t> WithWholePalette(std::span<const std::uint8_t> bytes) {
  const auto putBig = [](std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
  };
  constexpr std::size_t WholePalette = 256 * 3, ColourTypeAt = 9, IndexedColour = 3;
  std::size_t at = sizeof PngSignature;
  if (bytes.size() < at + ChunkHead + IhdrBytes || ReadBig(bytes.data(), bytes.size(), at + 4, 4) != ChunkType("IHDR") ||
      bytes[at + ChunkHead + ColourTypeAt] != IndexedColour)
    return {};
  std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + std::ptrdiff_t(at));
  bool filled = false, palette = false;
  std::uint64_t colours = 0;
  while (at + ChunkHead <= bytes.size()) {
    const std::uint64_t length = std::uint64_t(ReadBig(bytes.data(), bytes.size(), at, 4));
    const std::uint32_t type = std::uint32_t(ReadBig(bytes.data(), bytes.size(), at + 4, 4));
    const std::uint64_t end = at + ChunkHead + length + ChunkCrc;
    if (end > bytes.size()) break;
    if (type == ChunkType("tRNS") && length > colours) return {};
    if (type == ChunkType("PLTE")) colours = length / 3;
    if (type == ChunkType("PLTE") && !palette && length > 0 && length % 3 == 0 && length < WholePalette) {
      putBig(out, WholePalette);
      const std::size_t typeAt = out.size();
      out.insert(out.end(), bytes.begin() + std::ptrdiff_t(at + 4), bytes.begin() + std::ptrdiff_t(at + ChunkHead));
      out.insert(out.end(), bytes.begin() + std::ptrdiff_t(at + ChunkHead), bytes.begin() + std::ptrdiff_t(at + ChunkHead + length));
      out.resize(out.size() + WholePalette - length, 0);
      putBig(out, Crc32(out.data() + typeAt, out.size() - typeAt));
      filled = true;
    } else {
      out.insert(out.end(), bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(end));
    }
    palette = palette || type == ChunkType("PLTE");
    at = std::size_t(end);
  }
  if (!filled) return {};
  out.insert(out.end(), bytes.begin() + std::ptrdiff_t(at), bytes.end());
  return out;
}

PictureDecoded DecodeWithStb(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* owned, PictureKind kind,
                             const std::string& name, DecodedPicture& picture, Outcome& why) {
  const auto damaged = [&] {
    why = NotLoaded(name, Refused(Problem::FormatDamaged, {FormatName(kind), stbi_failure_reason()}));
    return PictureDecoded::Refused;
  };
  // stb_image counts a file's length in an int, and has no words of its own for a longer one.
  if (bytes.size() > std::size_t(std::numeric_limits<int>::max())) {
    stbi__err("too large", "Very large image (corrupt?)");
    return damaged();
  }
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
  if (PngPlan plan; kind == PictureKind::Png && PlanTrueColourPng(bytes, plan)) {
    if (!DecodeTrueColourPng(bytes, owned, plan, decoded.Pixels)) return damaged();
    width = int(plan.Width);
    height = int(plan.Height);
  } else if (stbi_is_16_bit_from_memory(data, length)) {
    const std::unique_ptr<stbi_us, StbFree> wide(stbi_load_16_from_memory(data, length, &width, &height, &stored, Channels));
    if (!wide) return damaged();
    const std::size_t count = std::size_t(width) * std::size_t(height) * Channels;
    decoded.Pixels.resize(count);
    // Rounded to the nearest of 256 levels.
    for (std::size_t i = 0; i < count; ++i) decoded.Pixels[i] = std::uint8_t((wide.get()[i] * 255u + 32767u) / 65535u);
  } else {
    const std::vector<std::uint8_t> whole = kind == PictureKind::Png ? WithWholePalette(bytes) : std::vector<std::uint8_t>{};
    const bool fill = !whole.empty() && whole.size() <= std::size_t(std::numeric_limits<int>::max());
    const std::unique_ptr<stbi_uc, StbFree> narrow(stbi_load_from_memory(fill ? whole.data() : data, fill ? int(whole.size()) : length,
                                                                          &width, &height, &stored, Channels));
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

namespace {

PictureDecoded Decode(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* owned, const std::string& name,
                      DecodedPicture& picture, Outcome& why) {
  picture = {};
  why = Done();
  const PictureKind kind = PictureKindOf(bytes);
  if (kind == PictureKind::Other) return PictureDecoded::NotRead;
  if (kind != PictureKind::Bmp) return DecodeWithStb(bytes, owned, kind, name, picture, why);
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

}  // namespace

PictureDecoded DecodePicture(std::span<const std::uint8_t> bytes, const std::string& name, DecodedPicture& picture,
                             Outcome& why) {
  return Decode(bytes, nullptr, name, picture, why);
}

PictureDecoded DecodePicture(std::vector<std::uint8_t>&& bytes, const std::string& name, DecodedPicture& picture,
                             Outcome& why) {
  const PictureDecoded decoded = Decode(bytes, &bytes, name, picture, why);
  if (decoded != PictureDecoded::NotRead) std::vector<std::uint8_t>().swap(bytes);
  return decoded;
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
