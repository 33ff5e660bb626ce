#pragma once
// A kit image's levels made straight from true-colour art: each level scaled from the whole
// picture to its own size (image/Resample.h), one palette chosen for all the levels
// together, since they share the kit's palette, and each level then mapped to it (or
// dithered, image/Dither.h) at its own size.

#include <cstdint>
#include <span>
#include <vector>

#include "image/Quantise.h"

struct LevelSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

struct LevelColours {
  // The palette the levels are mapped to: empty to have one chosen for them, of at most
  // MaxColours; otherwise these colours, as given (the nearest of them by squared distance,
  // the lowest index on a tie).
  std::vector<PackedRgb> Fixed;
  int MaxColours = 256;
  bool Dither = false;
};

struct SmoothLevels {
  std::vector<PackedRgb> Palette;  // Fixed, or the chosen colours in ascending order
  // Per level, Width x Height indices into Palette, top row first.
  std::vector<std::vector<std::uint8_t>> Indices;
};

// rgba holds width x height pixels of four bytes (red, green, blue, alpha; the alpha is
// dropped), top row first; sides from 1. Level sizes from 1.
SmoothLevels MakeSmoothLevels(const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                              std::span<const LevelSize> sizes, const LevelColours& colours);
