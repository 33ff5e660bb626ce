#pragma once
// Splitting a walk over a picture's pixels into consecutive parts that run side by side, so
// a large picture is counted and renumbered by several cores at once.

#include <cstddef>
#include <functional>

// The walks gain little past this many parts: the pixels' memory is shared by all.
inline constexpr int MaxPixelParts = 8;
// A part shorter than this would not repay starting a thread for it.
inline constexpr std::size_t MinPartPixels = std::size_t{1} << 20;
// Parts begin on a cache line of their own, so no two threads write to one line.
inline constexpr std::size_t PartAlignment = 64;

// How many parts a walk over count pixels takes on this machine: one per core, at most
// MaxPixelParts, and one for anything shorter than two MinPartPixels.
int PixelPartsFor(std::size_t count);

using PartWalk = std::function<void(int part, std::size_t begin, std::size_t end)>;

// Calls walk(part, begin, end) for parts consecutive ranges covering [0, count) and returns
// once every part is done. The last part runs on the calling thread, the others on threads
// of their own; a part whose thread cannot be started runs on the calling thread too. The
// walk must not throw.
void WalkInParts(std::size_t count, int parts, const PartWalk& walk);

// Like WalkInParts, but each part's thread walks twice: first over its range, then, once
// every part's first walk is done and between() has run on the calling thread, second over
// the same range. The threads stay awake in between: starting them again, or waking cores
// gone idle, costs more than the walks themselves on a large picture.
void WalkInPartsTwice(std::size_t count, int parts, const PartWalk& first, const std::function<void()>& between,
                      const PartWalk& second);
