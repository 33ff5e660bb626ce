#pragma once
// Splitting a walk over a picture's pixels into consecutive parts that run side by side, so
// a large picture is counted and renumbered by several cores at once.

#include <cstddef>
#include <functional>

// The most parts a walk is split into. There are several parts per thread, so that a thread
// the system runs late, as on a busy machine, leaves its parts to the others.
inline constexpr int MaxPixelParts = 32;
// The walks gain little past this many threads: the pixels' memory is shared by all.
inline constexpr int MaxPixelThreads = 8;
// A picture shorter than two of these is walked whole on the calling thread: handing parts
// to other threads would not repay itself.
inline constexpr std::size_t MinPartPixels = std::size_t{1} << 20;
// Parts begin on a cache line of their own, so no two threads write to one line.
inline constexpr std::size_t PartAlignment = 64;

// How many parts a walk over count pixels takes on this machine: one for anything shorter
// than two MinPartPixels or on a single core, else one per quarter of MinPartPixels, at most
// MaxPixelParts.
int PixelPartsFor(std::size_t count);

using PartWalk = std::function<void(int part, std::size_t begin, std::size_t end)>;

// Calls walk(part, begin, end) for parts consecutive ranges covering [0, count) and returns
// once every part is done. The calling thread takes parts too, and threads kept for the
// walks take the others; when none can be had (a single core, no threads at all, or another
// walk using them at the time) the calling thread walks every part itself. Which thread
// walks a part is not fixed. The walk must not throw.
void WalkInParts(std::size_t count, int parts, const PartWalk& walk);

// WalkInParts(count, parts, first), then between() on the calling thread, then
// WalkInParts(count, parts, second). The kept threads stay awake in between: waking cores
// gone idle costs more than the walks themselves on a large picture.
void WalkInPartsTwice(std::size_t count, int parts, const PartWalk& first, const std::function<void()>& between,
                      const PartWalk& second);
