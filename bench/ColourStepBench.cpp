// The export's colour steps and the kit palette matching on seeded 256-colour pictures: the
// product's steps against the literal transcription and against the chain of single
// operations they replace, with one plain copy of the same pixels as the floor, and the
// steps' two pixel walks alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchSummary.h"
#include "image/Palette.h"
#include "image/PixelValues.h"
#include "kit/Fsh.h"
#include "tests/reference/LiteralPalette.h"

namespace {

constexpr int Small = 512, Medium = 2048, Large = 4096;

struct Picture {
  RGBQUAD palette[PaletteEntries];
  std::vector<std::uint8_t> pixels;
};

// Random colours, every value in use, the same picture for every run of a size.
const Picture& SeededPicture(int side) {
  static std::map<int, Picture> pictures;
  auto [entry, made] = pictures.try_emplace(side);
  Picture& picture = entry->second;
  if (made) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(side));
    for (RGBQUAD& colour : picture.palette) {
      const auto bits = random();
      std::memcpy(&colour, &bits, sizeof colour);
    }
    picture.pixels.resize(static_cast<std::size_t>(side) * side);
    for (std::uint8_t& pixel : picture.pixels) pixel = static_cast<std::uint8_t>(random());
  }
  return picture;
}

void Load(const Picture& picture, int side, GBitmap& image) {
  image.InfoHeader.biWidth = side;
  image.InfoHeader.biHeight = side;
  image.InfoHeader.biBitCount = 8;
  image.InfoHeader.biSizeImage = static_cast<std::uint32_t>(picture.pixels.size());
  if (!image.Pixels) image.Pixels = std::make_unique<std::uint8_t[]>(picture.pixels.size());
  std::memcpy(image.Pixels.get(), picture.pixels.data(), picture.pixels.size());
  std::memcpy(image.Palette, picture.palette, PaletteBytes);
}

// Times Step on fresh copies of the picture.
template <void (*Step)(GBitmap&)>
void RunOnPicture(benchmark::State& state, const Picture& picture, int side) {
  GBitmap image;
  for (auto _ : state) {
    state.PauseTiming();
    Load(picture, side, image);
    state.ResumeTiming();
    Step(image);
    benchmark::DoNotOptimize(image.Pixels.get());
  }
}

template <void (*Step)(GBitmap&)>
void RunColourStep(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const Picture& picture = SeededPicture(side);
  RunOnPicture<Step>(state, picture, side);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(picture.pixels.size()));
}

// Each step without anybody to tell of its passes.
void OwnStep(GBitmap& image) { OwnPaletteColourStep(image); }
void ChainStep(GBitmap& image) { reference::ProductBmpPaletteStep(image); }
void LiteralStep(GBitmap& image) { reference::LiteralBmpPaletteStep(image); }
void Reduce(GBitmap& image) { ReduceColours(image); }
void LiteralReduce(GBitmap& image) { reference::LiteralReduceColours(image); }

void ColourStepProduct(benchmark::State& state) { RunColourStep<OwnStep>(state); }
void ColourStepChain(benchmark::State& state) { RunColourStep<ChainStep>(state); }
void ColourStepLiteral(benchmark::State& state) { RunColourStep<LiteralStep>(state); }

// The two pixel walks of the colour step on their own, counted in bytes a second.
void PixelWalkCount(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  GBitmap image;
  Load(SeededPicture(side), side, image);
  for (auto _ : state) benchmark::DoNotOptimize(CountPixelValues(image));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(PixelCount(image)));
}
void PixelWalkRenumber(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  GBitmap image;
  Load(SeededPicture(side), side, image);
  ValueMap map;
  for (int v = 0; v < PaletteEntries; ++v) map[v] = static_cast<std::uint8_t>(v * 37 + 11);
  for (auto _ : state) {
    RemapPixelValues(image, map);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(PixelCount(image)));
}

// A small picture whose 255 colours lie near the points of a coarse lattice, five levels a
// channel: the reduction needs some eighty passes, so the colour table's work outweighs the
// pixels'.
constexpr int LatticeSide = 64;
const Picture& LatticePicture() {
  static const Picture picture = [] {
    Picture made{};
    std::mt19937 random(LatticeSide);
    for (RGBQUAD& colour : made.palette) {
      const auto level = [&] {
        const int value = static_cast<int>(random() % 5 * 255 / 4 + random() % 5) - 2;
        return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
      };
      colour = RGBQUAD{level(), level(), level(), 0};
    }
    made.pixels.resize(static_cast<std::size_t>(LatticeSide) * LatticeSide);
    for (std::size_t i = 0; i < made.pixels.size(); ++i)
      made.pixels[i] = static_cast<std::uint8_t>(i % 255);
    return made;
  }();
  return picture;
}

template <void (*Reduce)(GBitmap&)>
void RunLatticeReduction(benchmark::State& state) {
  RunOnPicture<Reduce>(state, LatticePicture(), LatticeSide);
}

void LatticeReductionProduct(benchmark::State& state) { RunLatticeReduction<Reduce>(state); }
void LatticeReductionLiteral(benchmark::State& state) { RunLatticeReduction<LiteralReduce>(state); }

// A kit file of the common length whose palette is random, written once per run.
std::string WriteBenchKit() {
  const auto path = std::filesystem::temp_directory_path() / "velmora-bench-kit.fsh";
  std::vector<char> bytes(static_cast<std::size_t>(KitFileMinSize));
  std::mt19937 random(KitPaletteOffset);
  for (char& byte : bytes) byte = static_cast<char>(random());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

template <class Match>
void RunMatch(benchmark::State& state, Match match) {
  const int side = static_cast<int>(state.range(0));
  const Picture& picture = SeededPicture(side);
  const std::string kit = WriteBenchKit();
  GBitmap image;
  for (auto _ : state) {
    state.PauseTiming();
    Load(picture, side, image);
    state.ResumeTiming();
    if (!match(image, kit)) state.SkipWithError("the kit file could not be read");
  }
  std::filesystem::remove(kit);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(picture.pixels.size()));
}

void MatchKitPaletteProduct(benchmark::State& state) {
  RunMatch(state, [](GBitmap& image, const std::string& kit) { return MatchKitPalette(image, kit).Ok(); });
}
void MatchKitPaletteLiteral(benchmark::State& state) { RunMatch(state, reference::LiteralMatchKitPalette); }

// The "Existing FSH Palette" step with a random kit palette already read.
struct KitColours {
  RGBQUAD palette[PaletteEntries];
};
const KitColours& RandomKitColours() {
  static const KitColours kit = [] {
    KitColours made;
    std::mt19937 random(KitPaletteOffset);
    for (RGBQUAD& colour : made.palette) {
      const auto bits = random();
      std::memcpy(&colour, &bits, sizeof colour);
    }
    return made;
  }();
  return kit;
}
void MatchRandomKit(GBitmap& image) { KitPaletteColourStep(image, RandomKitColours().palette); }
void KitPaletteStep(benchmark::State& state) { RunColourStep<MatchRandomKit>(state); }

// The literal step scans every pixel once per merge and per compacted value, pass after
// pass: one run at the small size takes seconds, a larger one minutes. The others repeat,
// and the summary takes the fastest repetition of each.
constexpr int Repetitions = 5;
BENCHMARK(ColourStepLiteral)->Arg(Small)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ColourStepProduct)->Arg(Small)->Arg(Medium)->Arg(Large)->Repetitions(Repetitions)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PixelWalkCount)->Arg(Small)->Arg(Large)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(PixelWalkRenumber)->Arg(Small)->Arg(Large)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ColourStepChain)->Arg(Large)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(KitPaletteStep)->Arg(Large)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(MatchKitPaletteLiteral)->Arg(Large)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MatchKitPaletteProduct)->Arg(Large)->Repetitions(Repetitions)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(LatticeReductionLiteral)->Repetitions(Repetitions)->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(LatticeReductionProduct)->Repetitions(Repetitions)->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Run names as the library forms them from the options above.
const std::string LiteralSmall = "ColourStepLiteral/512/iterations:1/real_time";
const std::string ProductSmall = "ColourStepProduct/512/repeats:5/real_time";
const std::string ProductLarge = "ColourStepProduct/4096/repeats:5/real_time";
const std::string ChainLarge = "ColourStepChain/4096/repeats:5/real_time";
const std::string KitStepLarge = "KitPaletteStep/4096/repeats:5/real_time";
const std::string CopyLarge = "PixelCopy/4096/repeats:5/real_time";

const std::string LatticeLiteral = "LatticeReductionLiteral/repeats:5/real_time";
const std::string LatticeProduct = "LatticeReductionProduct/repeats:5/real_time";

const bool speedupLine = bench::AddSummaryLine(
    [] { return bench::RatioLine("speedup over literal at 512x512", LiteralSmall, ProductSmall, 0); });
const bool costLine = bench::AddSummaryLine(
    [] { return bench::RatioLine("cost at 4096x4096 in pixel copies", ProductLarge, CopyLarge, 1); });
const bool chainLine = bench::AddSummaryLine([] {
  return bench::RatioLine("chain of single operations at 4096x4096 in pixel copies", ChainLarge,
                          CopyLarge, 1);
});
const bool kitStepLine = bench::AddSummaryLine([] {
  return bench::RatioLine("kit palette step at 4096x4096 in pixel copies", KitStepLarge, CopyLarge, 1);
});
const bool latticeLine = bench::AddSummaryLine([] {
  return bench::RatioLine("reduction speedup over literal on a 64x64 lattice picture",
                          LatticeLiteral, LatticeProduct, 0);
});

}  // namespace
