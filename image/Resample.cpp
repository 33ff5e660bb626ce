#include "image/Resample.h"

#include <algorithm>
#include <cmath>

#include "image/PixelParts.h"

namespace {

// Weights are integers of this many bits that add up to one (1 << WeightBits).
constexpr int WeightBits = 14;
// The sums between the two passes keep this many bits below the byte.
constexpr int BetweenBits = 8;

constexpr double Pi = 3.14159265358979323846;

// sin(pi x) from a short series on the nearest half period: plain IEEE operations in one
// fixed order, so the result is the same on every machine (a library's sin need not be).
double SinPi(double x) {
  const double whole = std::floor(x + 0.5);
  const double t = Pi * (x - whole);  // within [-pi/2, pi/2]
  const double t2 = t * t;
  double term = t, sum = t;
  for (int n = 1; n <= 9; ++n) {
    term = -term * t2 / double((2 * n) * (2 * n + 1));
    sum += term;
  }
  const bool odd = std::fmod(whole, 2.0) != 0.0;
  return odd ? -sum : sum;
}

double Sinc(double x) { return x == 0.0 ? 1.0 : SinPi(x) / (Pi * x); }

double Lanczos(double x) { return Sinc(x) * Sinc(x / LanczosLobes); }

// The taps of each new pixel along one side: the first source pixel and the weights of the
// consecutive ones from there.
struct Taps {
  std::vector<std::int32_t> First, Count, Start;  // per new pixel; Start indexes Weights
  std::vector<std::int32_t> Weights;
};

Taps TapsFor(std::int32_t from, std::int32_t to) {
  Taps taps;
  // Offsets are measured in exact integers: a source pixel j and a new pixel o are
  // (2j + 1) * to - (2o + 1) * from apart, in units of 1 / (2 * to) source pixels; the
  // filter stretches over the source when the picture gets smaller.
  const std::int64_t unit = 2 * std::int64_t(std::max(from, to));
  const std::int64_t reach = LanczosLobes * unit;
  std::vector<double> raw;
  for (std::int32_t o = 0; o < to; ++o) {
    const std::int64_t centre = (2 * std::int64_t(o) + 1) * from;  // times to, doubled
    // j from the least with (2j + 1) * to > centre - reach, to the last below centre + reach.
    std::int64_t first = (centre - reach) / (2 * std::int64_t(to));
    while (first > 0 && (2 * (first - 1) + 1) * std::int64_t(to) - centre > -reach) --first;
    while ((2 * first + 1) * std::int64_t(to) - centre <= -reach) ++first;
    first = std::max<std::int64_t>(first, 0);
    raw.clear();
    double total = 0.0;
    std::int64_t j = first;
    for (; j < from; ++j) {
      const std::int64_t offset = (2 * j + 1) * std::int64_t(to) - centre;
      if (offset >= reach) break;
      const double w = Lanczos(double(offset) / double(unit));
      raw.push_back(w);
      total += w;
    }
    if (raw.empty() || !(total > 0.0)) {  // cannot happen for a centre inside the picture
      raw.assign(1, 1.0);
      total = 1.0;
      first = std::clamp<std::int64_t>(centre / (2 * std::int64_t(to)), 0, from - 1);
    }
    taps.First.push_back(std::int32_t(first));
    taps.Count.push_back(std::int32_t(raw.size()));
    taps.Start.push_back(std::int32_t(taps.Weights.size()));
    // Rounded to integers that add up to one exactly; what rounding leaves over goes to the
    // heaviest.
    std::int32_t sum = 0;
    std::size_t heaviest = taps.Weights.size();
    for (const double w : raw) {
      const std::int32_t q = std::int32_t(std::floor(w / total * double(1 << WeightBits) + 0.5));
      if (taps.Weights.size() == heaviest || q > taps.Weights[heaviest]) heaviest = taps.Weights.size();
      taps.Weights.push_back(q);
      sum += q;
    }
    taps.Weights[heaviest] += (1 << WeightBits) - sum;
  }
  return taps;
}

}  // namespace

std::vector<std::uint8_t> ResampleRgba(const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                                       std::int32_t outWidth, std::int32_t outHeight) {
  const Taps across = TapsFor(width, outWidth);
  const Taps down = TapsFor(height, outHeight);
  const std::size_t rowOut = std::size_t(outWidth) * 3;

  // Across each row first, so that the second pass works on the narrow rows.
  std::vector<std::int32_t> narrow(std::size_t(height) * rowOut);
  const std::size_t work = std::size_t(height) * std::size_t(outWidth) * std::size_t(across.Weights.size() / std::max<std::size_t>(1, across.First.size()));
  WalkInParts(std::size_t(height), PixelPartsFor(work), [&](int, std::size_t begin, std::size_t end) {
    for (std::size_t y = begin; y < end; ++y) {
      const std::uint8_t* row = rgba + y * std::size_t(width) * 4;
      std::int32_t* out = narrow.data() + y * rowOut;
      for (std::int32_t o = 0; o < outWidth; ++o) {
        const std::uint8_t* p = row + std::size_t(across.First[std::size_t(o)]) * 4;
        const std::int32_t* w = across.Weights.data() + across.Start[std::size_t(o)];
        std::int32_t red = 0, green = 0, blue = 0;
        for (std::int32_t k = 0, n = across.Count[std::size_t(o)]; k < n; ++k, p += 4) {
          red += w[k] * p[0];
          green += w[k] * p[1];
          blue += w[k] * p[2];
        }
        constexpr int Shift = WeightBits - BetweenBits;
        out[3 * o] = (red + (1 << (Shift - 1))) >> Shift;
        out[3 * o + 1] = (green + (1 << (Shift - 1))) >> Shift;
        out[3 * o + 2] = (blue + (1 << (Shift - 1))) >> Shift;
      }
    }
  });

  std::vector<std::uint8_t> result(std::size_t(outHeight) * rowOut);
  std::vector<std::int64_t> sums(rowOut);
  constexpr int Shift = WeightBits + BetweenBits;
  for (std::int32_t o = 0; o < outHeight; ++o) {
    std::fill(sums.begin(), sums.end(), 0);
    const std::int32_t* w = down.Weights.data() + down.Start[std::size_t(o)];
    for (std::int32_t k = 0, n = down.Count[std::size_t(o)]; k < n; ++k) {
      const std::int32_t* row = narrow.data() + std::size_t(down.First[std::size_t(o)] + k) * rowOut;
      for (std::size_t i = 0; i < rowOut; ++i) sums[i] += std::int64_t(w[k]) * row[i];
    }
    std::uint8_t* out = result.data() + std::size_t(o) * rowOut;
    for (std::size_t i = 0; i < rowOut; ++i)
      out[i] = std::uint8_t(std::clamp<std::int64_t>((sums[i] + (std::int64_t(1) << (Shift - 1))) >> Shift, 0, 255));
  }
  return result;
}
