// The QFS packer and unpacker on seeded inputs of the largest kit size: random bytes (all
// literals), a noisy 8-bit picture (short repeats everywhere, the packer's slowest case) and
// a drawn one (flat colours, long repeats).

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSummary.h"
#include "kit/Fsh.h"
#include "kit/Qfs.h"

namespace {

constexpr int Side = 4096;  // Side * Side is KitFileMaxSize
static_assert(std::int64_t(Side) * Side == KitFileMaxSize);
constexpr QfsForm WideForm{QfsBaseFlags | QfsWideSizesFlag};

// KindCount must stay last: it sizes the arrays and ends the DenseRange below, and KindNames
// follows this order.
enum Kind { Random, NoisyPicture, DrawnPicture, KindCount };
constexpr std::array<const char*, KindCount> KindNames = {"random", "noisy picture", "drawn picture"};

const std::vector<std::uint8_t>& Input(int kind) {
  static std::array<std::vector<std::uint8_t>, KindCount> inputs;
  std::vector<std::uint8_t>& bytes = inputs[kind];
  if (!bytes.empty()) return bytes;
  bytes.resize(std::size_t(Side) * Side);
  // A seed for each kind, 4096 for Random and 4097 for NoisyPicture, makes the inputs the same in
  // each process; the drawn picture takes no random numbers.
  std::mt19937 random(Side + kind);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      std::uint8_t& pixel = bytes[std::size_t(y) * Side + x];
      if (kind == Random) {
        pixel = std::uint8_t(random());
      } else if (kind == NoisyPicture) {
        // A slow gradient with one pixel in ten off by up to 3.
        const unsigned noise = random() % 10 == 0 ? random() % 4 : 0;
        // The cast wraps past 255: x = 1400, y = 500 without noise gives 200 + 100 = 300, stored
        // as 44.
        pixel = std::uint8_t(x / 7 + y / 5 + noise);
      } else {
        // Diagonal stripes of eight colours with a disc on top.
        const int dx = x - Side / 2, dy = y - Side / 3;
        // A radius of 819 around (2048, 1365). The squares add up to less than 12 million at the
        // farthest corner, well inside an int.
        const bool disc = dx * dx + dy * dy < (Side / 5) * (Side / 5);
        // Stripes take 192 to 199, and 224 to 231 under the disc. At x + y = 400 the stripe is 10
        // % 8 = 2, so the pixel is 194, or 226 in the disc.
        pixel = std::uint8_t(192 + (x + y) / 40 % 8 + (disc ? 32 : 0));
      }
    }
  return bytes;
}

std::array<std::size_t, KindCount> packedSizes{};

const std::vector<std::uint8_t>& Packed(int kind) {
  static std::array<std::vector<std::uint8_t>, KindCount> packed;
  if (packed[kind].empty()) {
    QfsPack(Input(kind), WideForm, packed[kind]);
  }
  return packed[kind];
}

void QfsPackBench(benchmark::State& state) {
  const int kind = int(state.range(0));
  const auto& input = Input(kind);
  std::vector<std::uint8_t> packed;
  for (auto _ : state) {
    if (const Outcome done = QfsPack(input, WideForm, packed); !done) state.SkipWithError(OutcomeText(done).c_str());
    benchmark::DoNotOptimize(packed.data());
  }
  packedSizes[kind] = packed.size();
  state.SetLabel(KindNames[kind]);
  state.SetBytesProcessed(state.iterations() * std::int64_t(input.size()));
}

void QfsUnpackBench(benchmark::State& state) {
  const int kind = int(state.range(0));
  const auto& packed = Packed(kind);
  std::vector<std::uint8_t> unpacked;
  QfsForm form;
  for (auto _ : state) {
    if (const Outcome done = QfsUnpack(packed, KitFileMaxSize, unpacked, form); !done)
      state.SkipWithError(OutcomeText(done).c_str());
    benchmark::DoNotOptimize(unpacked.data());
  }
  state.SetLabel(KindNames[kind]);
  // Counts the unpacked bytes, not the packed ones read, so that the rate compares with the
  // packer's.
  state.SetBytesProcessed(state.iterations() * std::int64_t(Input(kind).size()));
}

constexpr int Repetitions = 3;
BENCHMARK(QfsPackBench)->DenseRange(0, KindCount - 1)->Repetitions(Repetitions)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QfsUnpackBench)->DenseRange(0, KindCount - 1)->Repetitions(Repetitions)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// "label: random 0.40, noisy picture 0.62, drawn picture 0.05"
template <typename Value>
std::string KindsLine(const std::string& label, Value value) {
  std::string line = label + ":";
  for (int kind = 0; kind < KindCount; ++kind) {
    char number[32];
    // value must return a double: snprintf's variadic %f does not convert an int.
    std::snprintf(number, sizeof number, "%.3f", value(kind));
    line += std::string(kind ? ", " : " ") + KindNames[kind] + " " + number;
  }
  return line;
}

double Seconds(const std::string& bench, int kind) {
  // Asks for a name such as "QfsPackBench/1/repeats:3/real_time", so the 3 has to follow
  // Repetitions. A run without a time shows as 0.000.
  return bench::RunSeconds(bench + "/" + std::to_string(kind) + "/repeats:3/real_time").value_or(0);
}

const bool packLine = bench::AddSummaryLine(
    [] { return KindsLine("QFS pack of 16 MB in seconds", [](int k) { return Seconds("QfsPackBench", k); }); });
const bool unpackLine = bench::AddSummaryLine([] {
  return KindsLine("QFS unpack of 16 MB in seconds", [](int k) { return Seconds("QfsUnpackBench", k); });
});
const bool sizeLine = bench::AddSummaryLine([] {
  return KindsLine("QFS packed size in percent of 16 MB",
                   [](int k) { return 100.0 * double(packedSizes[k]) / double(KitFileMaxSize); });
});

}  // namespace
