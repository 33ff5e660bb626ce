// --convert's conversion of a true-colour picture of 4096 x 4096 with millions of colours:
// at 63 colours (an own palette), dithered, and at 256; and the nearest-colour search alone,
// every pixel of it looked up in its palette of 63 on one thread.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/BenchSummary.h"
#include "image/ConvertToEightBit.h"
#include "image/Quantise.h"

namespace {

// Times whole conversions of one generated picture and, apart from them, the palette lookup alone,
// then hands the summary a line for each result. Picture() builds the pixels on its first call and
// the benchmarks share them, so the one that runs first pays for that before its timed loop. The
// summary lambdas find a time by its run name, which Google Benchmark puts together from the
// function's name, the iteration count and the real-time flag; a change to one of these needs the
// same change in the lambda's string.
constexpr int Side = 4096;

// Soft waves of colour with a little noise: nearly every pixel a colour of its own.
const std::vector<std::uint8_t>& Picture() {
  static const std::vector<std::uint8_t> rgb = [] {
    std::vector<std::uint8_t> pixels(std::size_t(Side) * Side * 3);
    std::mt19937 random(Side);
    std::size_t i = 0;
    for (int y = 0; y < Side; ++y)
      for (int x = 0; x < Side; ++x)
        for (int c = 0; c < 3; ++c) {
          // The wave stays within -2 to 2, so value lies between 128 - 120 - 4 = 4 and 128 + 120 +
          // 4 = 252, and the clamp below only matters if these factors grow. The periods differ by
          // channel (300, 370, 440 across), which keeps the three from moving together.
          const double wave = std::sin(x / (300.0 + 70 * c)) * std::cos(y / (410.0 - 50 * c)) + std::sin((x + y) / 900.0);
          const int value = int(128 + 60 * wave) + int(random() % 9) - 4;
          pixels[i++] = std::uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
        }
    return pixels;
  }();
  return rgb;
}

void Convert(benchmark::State& state, int colours, bool dither) {
  const std::vector<std::uint8_t>& rgb = Picture();
  for (auto _ : state) {
    // A new bitmap for each iteration, so that none starts from the pixels the last one left.
    GBitmap image;
    ConvertToEightBit(image, rgb.data(), Side, Side, colours, dither);
    benchmark::DoNotOptimize(image.Pixels.get());
  }
}

void ConvertOwnPalette(benchmark::State& state) { Convert(state, OwnPaletteColours, false); }
void ConvertOwnPaletteDithered(benchmark::State& state) { Convert(state, OwnPaletteColours, true); }
void ConvertFullPalette(benchmark::State& state) { Convert(state, PaletteEntries, false); }

BENCHMARK(ConvertOwnPalette)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertOwnPaletteDithered)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertFullPalette)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void NearestColourOfEveryPixel(benchmark::State& state) {
  const std::vector<std::uint8_t>& rgb = Picture();
  const std::size_t pixels = rgb.size() / 3;
  // Quantising happens before the loop, which leaves only the lookups in the time.
  const NearestColour nearest(QuantisePixels(rgb.data(), pixels, OwnPaletteColours));
  for (auto _ : state) {
    // The sum gives each lookup a use, without which the compiler could drop the loop.
    unsigned sum = 0;
    for (std::size_t i = 0; i < pixels; ++i) sum += unsigned(nearest.Index(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(pixels));
}
BENCHMARK(NearestColourOfEveryPixel)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string SecondsLine(const std::string& label, const std::string& run) {
  const auto seconds = bench::RunSeconds(run);
  if (!seconds) return label + ": n/a";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", *seconds);
  return label + ": " + text + " s";
}

// The bool only serves to run the call during static initialisation; the lambda itself reads the
// time later, once there are results.
const bool ownLine = bench::AddSummaryLine([] {
  return SecondsLine("conversion at 4096x4096, 63 colours", "ConvertOwnPalette/iterations:2/real_time");
});
const bool ditheredLine = bench::AddSummaryLine([] {
  return SecondsLine("conversion at 4096x4096, 63 colours, dithered", "ConvertOwnPaletteDithered/iterations:2/real_time");
});
const bool nearestLine = bench::AddSummaryLine([] {
  return SecondsLine("nearest of 63 colours for each of 4096x4096 pixels, one thread",
                     "NearestColourOfEveryPixel/iterations:3/real_time");
});
const bool fullLine = bench::AddSummaryLine([] {
  return SecondsLine("conversion at 4096x4096, 256 colours", "ConvertFullPalette/iterations:2/real_time");
});

}  // namespace
