#include "image/ConvertToEightBit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Rgb = std::uint32_t;  // red << 16 | green << 8 | blue

constexpr int CellBits = 6;
constexpr int CellLevels = 1 << CellBits;
constexpr int Cells = CellLevels * CellLevels * CellLevels;
constexpr int Channels = 3;

Rgb At(const std::uint8_t* rgb, std::size_t pixel) {
  const std::uint8_t* p = rgb + 3 * pixel;
  return Rgb(p[0]) << 16 | Rgb(p[1]) << 8 | p[2];
}

int CellOf(Rgb colour) {
  const int r = int(colour >> (16 + 8 - CellBits)) & (CellLevels - 1);
  const int g = int(colour >> (8 + 8 - CellBits)) & (CellLevels - 1);
  const int b = int(colour >> (8 - CellBits)) & (CellLevels - 1);
  return (r * CellLevels + g) * CellLevels + b;
}

RGBQUAD Entry(Rgb colour) {
  return RGBQUAD{std::uint8_t(colour), std::uint8_t(colour >> 8), std::uint8_t(colour >> 16), 0};
}

// The distinct colours, when there are no more than a palette holds.
bool FewColours(const std::uint8_t* rgb, std::size_t pixels, std::vector<Rgb>& colours) {
  constexpr std::size_t Slots = 1024;  // a set of at most 257 colours stays sparse
  constexpr Rgb Empty = 0xFFFFFFFF;
  std::array<Rgb, Slots> set;
  set.fill(Empty);
  for (std::size_t i = 0; i < pixels; ++i) {
    const Rgb colour = At(rgb, i);
    std::size_t slot = (colour * 2654435761u) % Slots;
    while (set[slot] != Empty && set[slot] != colour) slot = (slot + 1) % Slots;
    if (set[slot] == colour) continue;
    if (colours.size() == PaletteEntries) return false;
    set[slot] = colour;
    colours.push_back(colour);
  }
  std::sort(colours.begin(), colours.end());
  return true;
}

struct Box {
  int low[Channels], high[Channels];  // cell levels, inclusive
  std::uint64_t pixels = 0;
};

struct CellCounts {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(Cells);
  std::vector<std::array<std::uint64_t, Channels>> sums = std::vector<std::array<std::uint64_t, Channels>>(Cells);
};

int Cell(const int level[Channels]) { return (level[0] * CellLevels + level[1]) * CellLevels + level[2]; }

template <class Visit>
void ForEachCell(const Box& box, Visit visit) {
  int level[Channels];
  for (level[0] = box.low[0]; level[0] <= box.high[0]; ++level[0])
    for (level[1] = box.low[1]; level[1] <= box.high[1]; ++level[1])
      for (level[2] = box.low[2]; level[2] <= box.high[2]; ++level[2]) visit(level, Cell(level));
}

// Narrows the box to the cells that hold pixels and counts them.
void Shrink(Box& box, const CellCounts& counts) {
  Box tight{};
  for (int c = 0; c < Channels; ++c) tight.low[c] = CellLevels, tight.high[c] = -1;
  ForEachCell(box, [&](const int level[Channels], int cell) {
    if (counts.pixels[std::size_t(cell)] == 0) return;
    tight.pixels += counts.pixels[std::size_t(cell)];
    for (int c = 0; c < Channels; ++c) {
      tight.low[c] = std::min(tight.low[c], level[c]);
      tight.high[c] = std::max(tight.high[c], level[c]);
    }
  });
  box = tight;
}

bool Splittable(const Box& box) {
  for (int c = 0; c < Channels; ++c)
    if (box.high[c] > box.low[c]) return true;
  return false;
}

// Cuts the box along its widest channel (red before green before blue on a tie) after the
// first level at which at least half its pixels lie below the cut.
std::pair<Box, Box> Split(const Box& box, const CellCounts& counts) {
  int channel = 0;
  for (int c = 1; c < Channels; ++c)
    if (box.high[c] - box.low[c] > box.high[channel] - box.low[channel]) channel = c;
  std::vector<std::uint64_t> byLevel(CellLevels);
  ForEachCell(box, [&](const int level[Channels], int cell) { byLevel[std::size_t(level[channel])] += counts.pixels[std::size_t(cell)]; });
  std::uint64_t below = 0;
  int cut = box.low[channel];
  for (; cut < box.high[channel] - 1; ++cut) {
    below += byLevel[std::size_t(cut)];
    if (2 * below >= box.pixels) break;
  }
  Box first = box, second = box;
  first.high[channel] = cut;
  second.low[channel] = cut + 1;
  Shrink(first, counts);
  Shrink(second, counts);
  return {first, second};
}

void MedianCut(const std::uint8_t* rgb, std::size_t pixels, RGBQUAD (&palette)[PaletteEntries],
               std::vector<std::uint8_t>& cellIndex) {
  CellCounts counts;
  for (std::size_t i = 0; i < pixels; ++i) {
    const int cell = CellOf(At(rgb, i));
    ++counts.pixels[std::size_t(cell)];
    for (int c = 0; c < Channels; ++c) counts.sums[std::size_t(cell)][std::size_t(c)] += rgb[3 * i + std::size_t(c)];
  }
  std::vector<Box> boxes(1);
  for (int c = 0; c < Channels; ++c) boxes[0].low[c] = 0, boxes[0].high[c] = CellLevels - 1;
  Shrink(boxes[0], counts);
  while (boxes.size() < std::size_t(PaletteEntries)) {
    // The splittable box of the most pixels; the first of them on a tie.
    std::size_t pick = boxes.size();
    for (std::size_t b = 0; b < boxes.size(); ++b)
      if (Splittable(boxes[b]) && (pick == boxes.size() || boxes[b].pixels > boxes[pick].pixels)) pick = b;
    if (pick == boxes.size()) break;
    auto [first, second] = Split(boxes[pick], counts);
    boxes[pick] = first;
    boxes.push_back(second);
  }
  cellIndex.assign(Cells, 0);
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    std::array<std::uint64_t, Channels> sum{};
    ForEachCell(boxes[b], [&](const int*, int cell) {
      cellIndex[std::size_t(cell)] = std::uint8_t(b);
      for (int c = 0; c < Channels; ++c) sum[std::size_t(c)] += counts.sums[std::size_t(cell)][std::size_t(c)];
    });
    const std::uint64_t n = boxes[b].pixels;
    const auto mean = [&](int c) { return std::uint8_t((sum[std::size_t(c)] + n / 2) / n); };
    palette[b] = RGBQUAD{mean(2), mean(1), mean(0), 0};
  }
}

}  // namespace

void ConvertToEightBit(GBitmap& image, const std::uint8_t* rgb, std::int32_t width, std::int32_t height) {
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  const std::uint32_t rowBytes = std::uint32_t(width) + RowFill(std::uint32_t(width));
  const std::uint32_t imageBytes = rowBytes * std::uint32_t(height);
  image.FileHeader = {BmpSignature, PixelOffset + imageBytes, 0, 0, PixelOffset};
  image.InfoHeader = {InfoHeaderBytes, width, height, 1, 8, BI_RGB, imageBytes, 0, 0, PaletteEntries, 0};
  std::memset(image.Palette, 0, PaletteBytes);

  // Each pixel's index through a lookup by colour or by cell.
  std::vector<Rgb> colours;
  std::vector<std::uint8_t> cellIndex;
  const bool exact = FewColours(rgb, pixels, colours);
  if (exact) {
    for (std::size_t i = 0; i < colours.size(); ++i) image.Palette[i] = Entry(colours[i]);
  } else {
    MedianCut(rgb, pixels, image.Palette, cellIndex);
  }
  const auto indexOf = [&](Rgb colour) {
    if (!exact) return cellIndex[std::size_t(CellOf(colour))];
    return std::uint8_t(std::lower_bound(colours.begin(), colours.end(), colour) - colours.begin());
  };

  image.Pixels = std::make_unique<std::uint8_t[]>(imageBytes);
  std::memset(image.Pixels.get(), 0, imageBytes);
  for (std::int32_t y = 0; y < height; ++y) {  // the top row is the last in the file
    std::uint8_t* out = image.Pixels.get() + std::size_t(height - 1 - y) * rowBytes;
    for (std::int32_t x = 0; x < width; ++x) out[x] = indexOf(At(rgb, std::size_t(y) * std::size_t(width) + std::size_t(x)));
  }
}
