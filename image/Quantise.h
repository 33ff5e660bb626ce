#pragma once
// Choosing a palette of at most N colours for a weighted set of colours (a histogram), and
// finding the nearest palette colour of any colour. Standard library only, and the same
// result on every run and every machine: all arithmetic that decides a colour is integer,
// and the few floating-point steps run in one fixed order on one thread.
//
// The palette keeps the weighted squared error in red, green and blue low: the error that
// PSNR measures, so a picture reduced here compares with the original as well as it can.
// 1. A variance cut gives the starting colours: Wu's greedy cut, taken on the colours
//    themselves rather than on a coarse grid. The box of colours whose best cut (along red,
//    green or blue, between two colours sorted along that axis) lowers the squared error
//    most is cut next, until there are N boxes; each starts at its rounded mean.
// 2. k-means (Lloyd's iterations) refines them: each colour goes to its nearest palette
//    colour, each palette colour moves to the rounded mean of its colours, until nothing
//    moves. Rounding the mean gives the best whole colour for a cluster, so the error never
//    grows. A palette colour left without colours restarts at the colour that costs most
//    where it stands.
// 3. Swaps leave the local optimum that Lloyd's iterations stop in: the palette colour whose
//    loss costs least moves to the colour that costs most, the iterations settle again, and
//    the result is kept when the error fell; a bounded number of trials.
// A large histogram (more than MaxExactColours colours) is first gathered into the cells of
// a grid of 64 levels a channel, each cell standing at the mean of its colours with their
// summed weight; the means are taken from exact sums.
//
// Optimising in a perceptual space (Oklab) instead was measured on the benchmark's pictures
// (bench/colour-quality.sh): 0.9 dB lower PSNR on average, and below pngquant on most.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/ColourDistance.h"

struct WeightedColour {
  PackedRgb Colour;
  std::uint32_t Weight;  // how many pixels hold it
};

// Above this many colours of weight a histogram is gathered into grid cells first.
inline constexpr std::size_t MaxExactColours = std::size_t{1} << 16;

// At most maxColours (1 to 256) distinct colours in ascending order. When no more than
// maxColours distinct colours have weight, they are the palette exactly; otherwise the
// palette of Wu's cut and k-means above. Colours may repeat in the list (their weights
// add up); colours of weight 0 take no part. Empty when no colour has weight.
std::vector<PackedRgb> QuantisePalette(std::span<const WeightedColour> colours, int maxColours);

// A palette for the eye as well as for PSNR, from the same histogram: the colours are
// grouped as QuantisePalette groups them, but with red and blue differences counting less
// than green ones (the eye tells greens and lightness apart best), and the palette then
// settles with a few of Lloyd's iterations in plain red, green and blue, the distance its
// pixels are mapped by. Measured on the colour benchmark's 100 x 100 pictures: mean
// CIEDE2000 and median SSIM better, median PSNR about the same. At most maxColours colours
// have weight: those exactly, as QuantisePalette.
std::vector<PackedRgb> QuantisePaletteForTheEye(std::span<const WeightedColour> colours, int maxColours);

// The palette for a picture's pixels: rgb holds count pixels of pixelBytes (3 or 4) bytes,
// red, green and blue first (a fourth takes no part). The same as QuantisePalette on the
// picture's histogram.
std::vector<PackedRgb> QuantisePixels(const std::uint8_t* rgb, std::size_t count, int maxColours, int pixelBytes = 3);

// The nearest colour of a palette by squared distance in red, green and blue, the lowest
// index on a tie: the very index a search of every entry in ascending order with a
// strictly-smaller test gives. Each cell of a grid over the colour cube keeps the entries
// that can be nearest to some colour in it, so a search looks at a few entries only.
// Safe to use from several threads at once.
class NearestColour {
public:
  // palette: 1 to 256 colours. gridBits (1 to 6): levels 2^gridBits a channel; more cost
  // more to build and less to search.
  explicit NearestColour(std::span<const PackedRgb> palette, int gridBits = 5);

  // red, green and blue from 0 to 255.
  int Index(int red, int green, int blue) const {
    const std::size_t cell =
        (std::size_t(red >> shift_) * std::size_t(levels_) + std::size_t(green >> shift_)) * std::size_t(levels_) +
        std::size_t(blue >> shift_);
    // The distance and the index in one key, so that the least key is the nearest entry and,
    // among equally near ones, the lowest index: a search without branches, which the
    // compiler can do several entries at a time.
    std::uint32_t best = 0xFFFFFF00;  // index 0 when the palette is empty
    for (std::uint32_t i = cellStart_[cell], end = cellStart_[cell + 1]; i < end; ++i) {
      const Entry& e = entries_[candidates_[i]];
      const std::uint32_t key = std::uint32_t(ColourDistance(red, green, blue, e.Red, e.Green, e.Blue)) << 8 | e.Index;
      best = best < key ? best : key;
    }
    return int(best & 0xFF);
  }
  int Index(PackedRgb colour) const { return Index(RedOf(colour), GreenOf(colour), BlueOf(colour)); }

  std::size_t Size() const { return size_; }

private:
  int shift_;
  int levels_;
  std::size_t size_ = 0;
  struct Entry {
    std::int32_t Red, Green, Blue;
    std::uint32_t Index;
  };
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> cellStart_;  // cell c's entries: candidates_[cellStart_[c] .. cellStart_[c + 1])
  std::vector<std::uint8_t> candidates_;
};
