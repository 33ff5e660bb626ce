#include "image/Quantise.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr int Channels = 3;

int Channel(PackedRgb colour, int c) { return int(colour >> (16 - 8 * c) & 0xFF); }

// A colour of the histogram, or a cell of colours standing at their rounded mean.
struct Point {
  PackedRgb colour;
  std::uint64_t weight;
  std::uint64_t sum[Channels];  // weight times each channel of the colours it holds
};

std::uint8_t RoundedMean(std::uint64_t sum, std::uint64_t weight) {
  return std::uint8_t((2 * sum + weight) / (2 * weight));
}

PackedRgb MeanColour(const std::uint64_t (&sum)[Channels], std::uint64_t weight) {
  return PackRgb(RoundedMean(sum[0], weight), RoundedMean(sum[1], weight), RoundedMean(sum[2], weight));
}

// Distinct colours in ascending order, each with its weight, none of weight 0.
std::vector<WeightedColour> Distinct(std::span<const WeightedColour> colours) {
  std::vector<WeightedColour> sorted;
  sorted.reserve(colours.size());
  for (const WeightedColour& c : colours)
    if (c.Weight != 0) sorted.push_back({c.Colour & 0xFFFFFF, c.Weight});
  std::sort(sorted.begin(), sorted.end(),
            [](const WeightedColour& a, const WeightedColour& b) { return a.Colour < b.Colour; });
  std::vector<WeightedColour> distinct;
  for (const WeightedColour& c : sorted) {
    if (!distinct.empty() && distinct.back().Colour == c.Colour)
      distinct.back().Weight += c.Weight;  // the caller's weights are pixel counts: no overflow
    else
      distinct.push_back(c);
  }
  return distinct;
}

// Gathers colours into the cells of a grid of 64 levels a channel.
class CellGrid {
public:
  static constexpr int Bits = 6;
  static constexpr int Cells = 1 << (3 * Bits);

  CellGrid() : weight_(Cells), sum_(Cells) {}

  void Add(PackedRgb colour, std::uint64_t weight) {
    const std::size_t cell = (colour >> (24 - Bits) & 0x3F) << (2 * Bits) | (colour >> (16 - Bits) & 0x3F) << Bits |
                             (colour >> (8 - Bits) & 0x3F);
    weight_[cell] += weight;
    for (int c = 0; c < Channels; ++c) sum_[cell][std::size_t(c)] += weight * std::uint64_t(Channel(colour, c));
  }

  // The cells that hold weight, in ascending order of cell.
  std::vector<Point> Points() const {
    std::vector<Point> points;
    for (std::size_t cell = 0; cell < std::size_t(Cells); ++cell) {
      if (weight_[cell] == 0) continue;
      Point p{0, weight_[cell], {sum_[cell][0], sum_[cell][1], sum_[cell][2]}};
      p.colour = MeanColour(p.sum, p.weight);
      points.push_back(p);
    }
    return points;
  }

private:
  std::vector<std::uint64_t> weight_;
  std::vector<std::array<std::uint64_t, Channels>> sum_;
};

Point ExactPoint(PackedRgb colour, std::uint64_t weight) {
  Point p{colour, weight, {}};
  for (int c = 0; c < Channels; ++c) p.sum[c] = weight * std::uint64_t(Channel(colour, c));
  return p;
}

// Points for distinct colours of weight in ascending order.
std::vector<Point> PointsOf(const std::vector<WeightedColour>& distinct) {
  std::vector<Point> points;
  if (distinct.size() <= MaxExactColours) {
    points.reserve(distinct.size());
    for (const WeightedColour& c : distinct) points.push_back(ExactPoint(c.Colour, c.Weight));
    return points;
  }
  CellGrid grid;
  for (const WeightedColour& c : distinct) grid.Add(c.Colour, c.Weight);
  return grid.Points();
}

// ---- a variance cut at full resolution -------------------------------------------------

// Like Wu's cut, but on the points themselves: each box of points is cut along the axis and
// between the two values of it that lower its squared error most, found from the box's
// histogram along each axis; the box whose cut lowers the error most is cut next. The sums
// are exact integers, so only the comparison of gains is in floating point, on values that
// every machine computes alike.
class VarianceCut {
public:
  explicit VarianceCut(std::vector<Point> points) : points_(std::move(points)) {}

  std::vector<PackedRgb> Colours(int count) {
    std::vector<Box> boxes{Measure(0, points_.size())};
    while (boxes.size() < std::size_t(count)) {
      std::size_t pick = 0;
      for (std::size_t b = 1; b < boxes.size(); ++b)
        if (boxes[b].gain > boxes[pick].gain) pick = b;
      if (!(boxes[pick].gain > 0.0)) break;
      const Box box = boxes[pick];
      // The points below the cut first, each part in the order it had.
      const auto middle = std::stable_partition(
          points_.begin() + std::ptrdiff_t(box.begin), points_.begin() + std::ptrdiff_t(box.end),
          [&box](const Point& p) { return Channel(p.colour, box.axis) < box.cut; });
      const std::size_t cut = std::size_t(middle - points_.begin());
      boxes[pick] = Measure(box.begin, cut);
      boxes.push_back(Measure(cut, box.end));
    }
    std::vector<PackedRgb> colours;
    for (const Box& box : boxes) colours.push_back(MeanColour(box.total.sum, box.total.weight));
    return colours;
  }

private:
  struct Sums {
    std::uint64_t weight = 0;
    std::uint64_t sum[Channels] = {0, 0, 0};

    void Add(const Sums& other) {
      weight += other.weight;
      for (int c = 0; c < Channels; ++c) sum[c] += other.sum[c];
    }
    // |sum|^2 / weight: the larger it is over the parts, the less error they leave.
    double Spread() const {
      double squares = 0.0;
      for (const std::uint64_t s : sum) squares += double(s) * double(s);
      return squares / double(weight);
    }
  };

  struct Box {
    std::size_t begin = 0, end = 0;  // points_[begin, end)
    Sums total;
    int axis = 0;
    int cut = 0;  // the least value of the axis in the second part
    double gain = 0.0;
  };

  Box Measure(std::size_t begin, std::size_t end) const {
    Box box;
    box.begin = begin;
    box.end = end;
    std::array<Sums, 256> bins[Channels];
    for (std::size_t i = begin; i < end; ++i) {
      const Point& p = points_[i];
      Sums one;
      one.weight = p.weight;
      for (int c = 0; c < Channels; ++c) one.sum[c] = p.sum[c];
      box.total.Add(one);
      for (int axis = 0; axis < Channels; ++axis) bins[axis][std::size_t(Channel(p.colour, axis))].Add(one);
    }
    if (end - begin < 2) return box;
    const double whole = box.total.Spread();
    for (int axis = 0; axis < Channels; ++axis) {
      Sums low;
      for (int value = 0; value + 1 < 256; ++value) {
        low.Add(bins[axis][std::size_t(value)]);
        if (low.weight == 0 || low.weight == box.total.weight) continue;
        Sums high;
        high.weight = box.total.weight - low.weight;
        for (int c = 0; c < Channels; ++c) high.sum[c] = box.total.sum[c] - low.sum[c];
        const double gain = low.Spread() + high.Spread() - whole;
        if (gain > box.gain) {
          box.gain = gain;
          box.axis = axis;
          box.cut = value + 1;
        }
      }
    }
    return box;
  }

  std::vector<Point> points_;
};

// ---- k-means -------------------------------------------------------------------------

// Below this many points a search of every palette colour costs less than building the
// candidate grid.
constexpr std::size_t GridSearchPoints = 1024;

void Assign(const std::vector<Point>& points, const std::vector<PackedRgb>& palette, std::vector<std::uint8_t>& to) {
  if (points.size() >= GridSearchPoints) {
    const NearestColour nearest(palette, points.size() >= 16 * GridSearchPoints ? 4 : 3);
    for (std::size_t i = 0; i < points.size(); ++i) to[i] = std::uint8_t(nearest.Index(points[i].colour));
    return;
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::int32_t best = std::numeric_limits<std::int32_t>::max();
    for (std::size_t k = 0; k < palette.size(); ++k) {
      const std::int32_t d = ColourDistance(points[i].colour, palette[k]);
      if (d < best) {
        best = d;
        to[i] = std::uint8_t(k);
      }
    }
  }
}

// Restarts palette colours that hold nothing at the points that cost most where they
// stand, the first of them on a tie; drops them when every point sits on a palette colour.
void Restart(const std::vector<Point>& points, const std::vector<std::uint8_t>& to,
             std::vector<PackedRgb>& palette, std::vector<bool>& empty) {
  std::vector<std::uint64_t> cost(points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    cost[i] = points[i].weight * std::uint64_t(ColourDistance(points[i].colour, palette[to[i]]));
  std::vector<PackedRgb> kept;
  for (std::size_t k = 0; k < palette.size(); ++k) {
    if (!empty[k]) {
      kept.push_back(palette[k]);
      continue;
    }
    const auto worst = std::max_element(cost.begin(), cost.end());
    if (worst == cost.end() || *worst == 0) continue;
    const std::size_t i = std::size_t(worst - cost.begin());
    kept.push_back(points[i].colour);
    cost[i] = 0;
  }
  palette = kept;
}

// The squared error of the points where they are assigned.
std::uint64_t Cost(const std::vector<Point>& points, const std::vector<PackedRgb>& palette,
                   const std::vector<std::uint8_t>& to) {
  std::uint64_t cost = 0;
  for (std::size_t i = 0; i < points.size(); ++i)
    cost += points[i].weight * std::uint64_t(ColourDistance(points[i].colour, palette[to[i]]));
  return cost;
}

// Lloyd's iterations from the palette and its assignment until nothing moves (or the
// iterations run out), leaving the assignment to the palette returned.
void Lloyd(const std::vector<Point>& points, std::vector<PackedRgb>& palette, std::vector<std::uint8_t>& to,
           int iterations) {
  for (int iteration = 0; iteration < iterations; ++iteration) {
    std::vector<std::uint64_t> weight(palette.size(), 0);
    std::vector<std::array<std::uint64_t, Channels>> sum(palette.size(), {0, 0, 0});
    for (std::size_t i = 0; i < points.size(); ++i) {
      weight[to[i]] += points[i].weight;
      for (int c = 0; c < Channels; ++c) sum[to[i]][std::size_t(c)] += points[i].sum[c];
    }
    bool moved = false;
    std::vector<bool> empty(palette.size(), false);
    for (std::size_t k = 0; k < palette.size(); ++k) {
      if (weight[k] == 0) {
        empty[k] = moved = true;
        continue;
      }
      const std::uint64_t s[Channels] = {sum[k][0], sum[k][1], sum[k][2]};
      const PackedRgb mean = MeanColour(s, weight[k]);
      moved = moved || mean != palette[k];
      palette[k] = mean;
    }
    if (std::find(empty.begin(), empty.end(), true) != empty.end()) Restart(points, to, palette, empty);
    if (!moved) return;
    Assign(points, palette, to);
  }
}

// How much the error would grow without each palette colour: its points would go to their
// second nearest colour.
std::vector<std::uint64_t> RemovalCosts(const std::vector<Point>& points, const std::vector<PackedRgb>& palette,
                                        const std::vector<std::uint8_t>& to) {
  std::vector<std::uint64_t> removal(palette.size(), 0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::int32_t second = std::numeric_limits<std::int32_t>::max();
    for (std::size_t k = 0; k < palette.size(); ++k)
      if (k != to[i]) second = std::min(second, ColourDistance(points[i].colour, palette[k]));
    removal[to[i]] += points[i].weight * std::uint64_t(second - ColourDistance(points[i].colour, palette[to[i]]));
  }
  return removal;
}

// The swaps: at most MaxSwaps trials, and no more trials than SwapWork points times
// palette colours allow (a trial costs about that many distances, many times over); the
// search ends after MaxFailedSwaps trials in a row that did not lower the error. Each trial
// settles with at most SwapIterations of Lloyd's iterations.
constexpr int MaxSwaps = 32;
constexpr std::size_t SwapWork = std::size_t{1} << 26;
constexpr int MaxFailedSwaps = 4;
constexpr int SwapIterations = 20;

std::vector<PackedRgb> KMeans(const std::vector<Point>& points, std::vector<PackedRgb> palette, int count) {
  std::vector<std::uint8_t> to(points.size(), 0);
  Assign(points, palette, to);
  // Start colours that the cut could not make (it stops when no box holds two colours) come
  // from the costliest points, as restarts do.
  if (palette.size() < std::size_t(count)) {
    std::vector<bool> empty(std::size_t(count), false);
    std::fill(empty.begin() + std::ptrdiff_t(palette.size()), empty.end(), true);
    palette.resize(std::size_t(count), 0);
    Restart(points, to, palette, empty);
    Assign(points, palette, to);
  }
  const int iterations = points.size() > MaxExactColours / 4 ? 40 : 100;
  Lloyd(points, palette, to, iterations);
  std::uint64_t cost = Cost(points, palette, to);
  // Swaps: the colour whose loss costs least moves to the point that costs most, and
  // Lloyd's iterations settle again; kept when the error fell.
  const int trials =
      int(std::min<std::size_t>(MaxSwaps, SwapWork / std::max<std::size_t>(points.size() * palette.size(), 1)));
  int failures = 0;
  for (int trial = 0; trial < trials && failures < MaxFailedSwaps && palette.size() > 1; ++trial) {
    const std::vector<std::uint64_t> removal = RemovalCosts(points, palette, to);
    std::vector<std::size_t> order(palette.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return removal[a] < removal[b]; });
    std::vector<std::uint64_t> pointCost(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
      pointCost[i] = points[i].weight * std::uint64_t(ColourDistance(points[i].colour, palette[to[i]]));
    const std::size_t worst = std::size_t(std::max_element(pointCost.begin(), pointCost.end()) - pointCost.begin());
    if (pointCost[worst] == 0) break;
    std::vector<PackedRgb> tried = palette;
    tried[order[std::size_t(failures) % order.size()]] = points[worst].colour;
    std::vector<std::uint8_t> triedTo(points.size(), 0);
    Assign(points, tried, triedTo);
    Lloyd(points, tried, triedTo, SwapIterations);
    const std::uint64_t triedCost = Cost(points, tried, triedTo);
    if (triedCost < cost) {
      palette = tried;
      to = triedTo;
      cost = triedCost;
      failures = 0;
    } else {
      ++failures;
    }
  }
  return palette;
}

std::vector<PackedRgb> QuantisePoints(const std::vector<Point>& points, int count, bool exact) {
  std::vector<PackedRgb> palette;
  if (exact && points.size() <= std::size_t(count)) {
    for (const Point& p : points) palette.push_back(p.colour);
  } else if (!points.empty()) {
    palette = KMeans(points, VarianceCut(points).Colours(count), count);
  }
  std::sort(palette.begin(), palette.end());
  palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
  return palette;
}

}  // namespace

std::vector<PackedRgb> QuantisePalette(std::span<const WeightedColour> colours, int maxColours) {
  maxColours = std::clamp(maxColours, 1, 256);
  const std::vector<WeightedColour> distinct = Distinct(colours);
  return QuantisePoints(PointsOf(distinct), maxColours, distinct.size() <= MaxExactColours);
}

namespace {

// While the colours are grouped for the eye, red and blue differences count these tenths of
// a green one (each channel is scaled before the grouping, so its squared difference counts
// the square of that). Chosen on the colour benchmark's first 22 pictures from 6 to 8
// tenths, then checked on pictures added later.
constexpr int RedTenths = 7;
constexpr int BlueTenths = 8;
// Lloyd's iterations in plain red, green and blue afterwards.
constexpr int SettleIterations = 3;

int Squeezed(int value, int tenths) { return (value * tenths + 5) / 10; }
int Widened(int value, int tenths) { return std::min(255, (value * 10 + tenths / 2) / tenths); }

}  // namespace

std::vector<PackedRgb> QuantisePaletteForTheEye(std::span<const WeightedColour> colours, int maxColours) {
  maxColours = std::clamp(maxColours, 1, 256);
  const std::vector<WeightedColour> distinct = Distinct(colours);
  // Scaled colours may fall together, so few colours are kept exactly before any scaling.
  if (distinct.size() <= std::size_t(maxColours)) return QuantisePoints(PointsOf(distinct), maxColours, true);
  std::vector<WeightedColour> squeezed = distinct;
  for (WeightedColour& c : squeezed)
    c.Colour = PackRgb(Squeezed(RedOf(c.Colour), RedTenths), GreenOf(c.Colour), Squeezed(BlueOf(c.Colour), BlueTenths));
  std::vector<PackedRgb> palette = QuantisePalette(squeezed, maxColours);
  for (PackedRgb& c : palette)
    c = PackRgb(Widened(RedOf(c), RedTenths), GreenOf(c), Widened(BlueOf(c), BlueTenths));
  const std::vector<Point> points = PointsOf(distinct);
  std::vector<std::uint8_t> to(points.size(), 0);
  Assign(points, palette, to);
  Lloyd(points, palette, to, SettleIterations);
  std::sort(palette.begin(), palette.end());
  palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
  return palette;
}

std::vector<PackedRgb> QuantisePixels(const std::uint8_t* rgb, std::size_t count, int maxColours, int pixelBytes) {
  maxColours = std::clamp(maxColours, 1, 256);
  const std::size_t step = std::size_t(std::max(pixelBytes, 3));
  const auto at = [rgb, step](std::size_t i) {
    const std::uint8_t* p = rgb + step * i;
    return PackRgb(p[0], p[1], p[2]);
  };
  // A small picture sorts its colours; a large one counts them in a small hash table, which
  // holds as many as are kept exactly, and past that gathers them into the cells straight
  // from the pixels: the same sums either way, without a table of every colour.
  constexpr std::size_t TablePixels = std::size_t{1} << 20;
  if (count < TablePixels) {
    std::vector<PackedRgb> sorted(count);
    for (std::size_t i = 0; i < count; ++i) sorted[i] = at(i);
    std::sort(sorted.begin(), sorted.end());
    std::vector<WeightedColour> histogram;
    for (const PackedRgb colour : sorted) {
      if (!histogram.empty() && histogram.back().Colour == colour)
        ++histogram.back().Weight;
      else
        histogram.push_back({colour, 1});
    }
    return QuantisePalette(histogram, maxColours);
  }
  constexpr std::size_t Slots = 2 * MaxExactColours;  // never more than half full
  constexpr PackedRgb Empty = 0xFFFFFFFF;
  std::vector<PackedRgb> keys(Slots, Empty);
  std::vector<std::uint32_t> counts(Slots, 0);
  std::size_t distinct = 0;
  std::size_t i = 0;
  PackedRgb last = Empty;
  std::size_t slot = 0;
  for (; i < count; ++i) {
    const PackedRgb colour = at(i);
    if (colour != last) {
      slot = (colour * 2654435761u) & (Slots - 1);
      while (keys[slot] != colour && keys[slot] != Empty) slot = (slot + 1) & (Slots - 1);
      if (keys[slot] == Empty) {
        if (distinct == MaxExactColours) break;
        keys[slot] = colour;
        ++distinct;
      }
      last = colour;
    }
    ++counts[slot];
  }
  std::vector<Point> points;
  if (i == count) {
    std::vector<WeightedColour> histogram;
    histogram.reserve(distinct);
    for (std::size_t k = 0; k < Slots; ++k)
      if (keys[k] != Empty) histogram.push_back({keys[k], counts[k]});
    std::sort(histogram.begin(), histogram.end(),
              [](const WeightedColour& a, const WeightedColour& b) { return a.Colour < b.Colour; });
    points.reserve(histogram.size());
    for (const WeightedColour& c : histogram) points.push_back(ExactPoint(c.Colour, c.Weight));
    return QuantisePoints(points, maxColours, true);
  }
  CellGrid grid;
  for (std::size_t k = 0; k < Slots; ++k)
    if (keys[k] != Empty) grid.Add(keys[k], counts[k]);
  std::vector<PackedRgb>().swap(keys);
  std::vector<std::uint32_t>().swap(counts);
  for (; i < count; ++i) grid.Add(at(i), 1);
  points = grid.Points();
  return QuantisePoints(points, maxColours, false);
}

NearestColour::NearestColour(std::span<const PackedRgb> palette, int gridBits)
    : shift_(8 - std::clamp(gridBits, 1, 6)), levels_(1 << (8 - shift_)), size_(palette.size()) {
  std::vector<std::int32_t> red, green, blue;
  for (const PackedRgb colour : palette) {
    red.push_back(RedOf(colour));
    green.push_back(GreenOf(colour));
    blue.push_back(BlueOf(colour));
    entries_.push_back({RedOf(colour), GreenOf(colour), BlueOf(colour), std::uint32_t(entries_.size())});
  }
  const std::vector<std::int32_t>* channels[3] = {&red, &green, &blue};
  const std::size_t n = size_;
  const std::int32_t width = 1 << shift_;
  // Per channel and level, the least and the most squared difference of an entry to the
  // level's span of values.
  std::vector<std::int32_t> least(std::size_t(3 * levels_) * n), most(std::size_t(3 * levels_) * n);
  for (int c = 0; c < 3; ++c)
    for (int level = 0; level < levels_; ++level) {
      const std::int32_t low = level * width, high = low + width - 1;
      for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t v = (*channels[c])[k];
        const std::int32_t near = v < low ? low - v : v > high ? v - high : 0;
        const std::int32_t far = std::max(v - low, high - v);
        least[(std::size_t(c * levels_ + level)) * n + k] = near * near;
        most[(std::size_t(c * levels_ + level)) * n + k] = far * far;
      }
    }
  const std::size_t cells = std::size_t(levels_) * std::size_t(levels_) * std::size_t(levels_);
  cellStart_.reserve(cells + 1);
  if (n == 0) {  // nothing to find: every search gives 0
    cellStart_.assign(cells + 1, 0);
    return;
  }
  std::vector<std::int32_t> low(n);
  for (int r = 0; r < levels_; ++r)
    for (int g = 0; g < levels_; ++g)
      for (int b = 0; b < levels_; ++b) {
        cellStart_.push_back(std::uint32_t(candidates_.size()));
        const std::int32_t* lr = &least[std::size_t(r) * n];
        const std::int32_t* lg = &least[std::size_t(levels_ + g) * n];
        const std::int32_t* lb = &least[std::size_t(2 * levels_ + b) * n];
        const std::int32_t* mr = &most[std::size_t(r) * n];
        const std::int32_t* mg = &most[std::size_t(levels_ + g) * n];
        const std::int32_t* mb = &most[std::size_t(2 * levels_ + b) * n];
        // Every colour of the cell lies within bound of some entry; an entry whose least
        // distance to the cell exceeds it is farther from every colour there than that one.
        std::int32_t bound = std::numeric_limits<std::int32_t>::max();
        for (std::size_t k = 0; k < n; ++k) {
          bound = std::min(bound, mr[k] + mg[k] + mb[k]);
          low[k] = lr[k] + lg[k] + lb[k];
        }
        for (std::size_t k = 0; k < n; ++k)
          if (low[k] <= bound) candidates_.push_back(std::uint8_t(k));
      }
  cellStart_.push_back(std::uint32_t(candidates_.size()));
}
