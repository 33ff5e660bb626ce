#include "image/PixelParts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <system_error>
#include <thread>

namespace {

std::size_t PartBegin(std::size_t count, int parts, int part) {
  if (part == 0) return 0;
  if (part == parts) return count;
  // Widened: count times part may not fit a 32-bit size.
  const std::uint64_t even =
      static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(part) / static_cast<std::uint64_t>(parts);
  return static_cast<std::size_t>(even - even % PartAlignment);
}

}  // namespace

int PixelPartsFor(std::size_t count) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t bySize = std::max<std::size_t>(1, count / MinPartPixels);
  return static_cast<int>(std::min<std::size_t>({cores, MaxPixelParts, bySize}));
}

void WalkInParts(std::size_t count, int parts, const PartWalk& walk) {
  parts = std::clamp(parts, 1, MaxPixelParts);
  std::array<std::thread, MaxPixelParts> threads;
  for (int part = 0; part + 1 < parts; ++part) {
    const std::size_t begin = PartBegin(count, parts, part);
    const std::size_t end = PartBegin(count, parts, part + 1);
    try {
      threads[part] = std::thread(std::cref(walk), part, begin, end);
    } catch (const std::system_error&) {
      walk(part, begin, end);
    }
  }
  walk(parts - 1, PartBegin(count, parts, parts - 1), count);
  for (std::thread& thread : threads)
    if (thread.joinable()) thread.join();
}
