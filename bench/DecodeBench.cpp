// The engine's BMP decoder on a 4096 x 4096 picture: 8-bit as the export loads it, 24-bit
// as Convert decodes it, and the preview's decoding into a bitmap, against one plain copy of
// the same bytes (PixelCopy).

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/graphics/BitmapLoad.h"
#include "image/BmpDecode.h"

namespace {

constexpr int Side = 4096;

// A seeded picture of bits a pixel in the common layout: 40-byte header, the table, rows.
std::vector<std::uint8_t> Picture(std::uint16_t bits) {
  const std::uint32_t entries = bits == 8 ? PaletteEntries : 0;
  const std::uint32_t rowBytes = (std::uint32_t(Side) * bits + 31) / 32 * 4;
  const std::uint32_t pixelsAt = PaletteOffset + entries * 4;
  std::vector<std::uint8_t> bytes(pixelsAt + std::size_t(rowBytes) * Side);
  std::mt19937 random(bits);
  for (std::uint8_t& byte : bytes) byte = std::uint8_t(random());
  const BITMAPFILEHEADER file{BmpSignature, std::uint32_t(bytes.size()), 0, 0, pixelsAt};
  const BITMAPINFOHEADER info{InfoHeaderBytes, Side, Side, 1, bits, BI_RGB, rowBytes * Side, 0, 0, entries, 0};
  std::memcpy(bytes.data(), &file, sizeof file);
  std::memcpy(bytes.data() + FileHeaderBytes, &info, sizeof info);
  return bytes;
}

void Decode(benchmark::State& state, std::uint16_t bits) {
  const std::vector<std::uint8_t> bytes = Picture(bits);
  for (auto _ : state) {
    DecodedPicture picture;
    if (DecodeBmp(bytes, picture) != BmpRefusal::None) state.SkipWithError("refused");
    benchmark::DoNotOptimize(picture.Pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}

void DecodeEightBit(benchmark::State& state) { Decode(state, 8); }
void DecodeTrueColour(benchmark::State& state) { Decode(state, 24); }

// The load's preview of an 8-bit picture: headers apart from the rows, as the load holds them.
void PreviewEightBit(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = Picture(8);
  const std::span<const std::uint8_t> all(bytes);
  TBitmap preview;
  for (auto _ : state) LoadBitmapPicture(preview, all.first(PixelOffset), all.subspan(PixelOffset));
  state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}

constexpr int Repetitions = 3;
BENCHMARK(DecodeEightBit)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecodeTrueColour)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PreviewEightBit)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
