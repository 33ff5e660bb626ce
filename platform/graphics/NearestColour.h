#pragma once
// The table entry nearest to a colour, for drawing a picture onto an 8-bit bitmap.

#include <cstdint>

#include "platform/graphics/Graphics.h"

// The lowest index of the nearest table entry.
std::uint8_t NearestEntry(const TPalette& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Nearest-entry lookups for the pixels of a picture: a picture of few colours asks for the
// same ones again and again, so the answers are kept by colour in a small table.
class NearestCache {
public:
  explicit NearestCache(const TPalette& palette) : palette_(palette) {}
  std::uint8_t operator()(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint32_t key = r | (g << 8) | (b << 16) | KeptBit;
    const std::uint32_t slot = (key * 2654435761u) >> (32 - SlotBits);
    if (keys_[slot] != key) {
      keys_[slot] = key;
      indices_[slot] = NearestEntry(palette_, r, g, b);
    }
    return indices_[slot];
  }

private:
  static constexpr int SlotBits = 12;
  static constexpr std::uint32_t KeptBit = 1u << 24;  // an empty slot never matches
  const TPalette& palette_;
  std::uint32_t keys_[1 << SlotBits] = {};
  std::uint8_t indices_[1 << SlotBits] = {};
};
