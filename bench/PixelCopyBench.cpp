// One plain copy of a picture's pixels: the floor that the other benchmarks' costs are
// counted in.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

void PixelCopy(benchmark::State& state) {
  const std::size_t count = std::size_t(state.range(0)) * std::size_t(state.range(0));
  std::vector<std::uint8_t> pixels(count);
  std::mt19937 random(static_cast<unsigned>(count));
  for (std::uint8_t& pixel : pixels) pixel = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> copy(count, 1);
  for (auto _ : state) {
    std::memcpy(copy.data(), pixels.data(), copy.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(copy.size()));
}

constexpr int Repetitions = 5;

BENCHMARK(PixelCopy)->Arg(512)->Arg(4096)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
