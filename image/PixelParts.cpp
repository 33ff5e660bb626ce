#include "image/PixelParts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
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

// Past this a waiting thread sleeps instead: the work between two walks may be held up by
// the window.
constexpr auto SpinLimit = std::chrono::milliseconds(2);

// Spins, then sleeps, until value no longer holds what.
template <class T>
void AwaitChange(const std::atomic<T>& value, T what) {
  const auto until = std::chrono::steady_clock::now() + SpinLimit;
  while (value.load(std::memory_order_acquire) == what) {
    if (std::chrono::steady_clock::now() > until) {
      value.wait(what, std::memory_order_acquire);
      return;
    }
    std::this_thread::yield();
  }
}

// Threads started with the first walk in parts and kept for every later one: starting them
// anew for each walk cost more than a large picture's walk itself. They are never stopped;
// between walks they sleep.
//
// A walk is open while its parts may be taken. A kept thread counts itself inside before it
// looks whether a walk is open, and out once it has taken no more parts; the caller closes
// the walk and waits for nobody to be inside before the walk's data go away, so a thread
// that wakes late never touches a finished walk.
struct Crew {
  int helpers = 0;
  std::atomic<bool> busy{false};         // a walk has the crew
  std::atomic<bool> open{false};         // its parts may be taken
  std::atomic<std::uint32_t> posted{0};  // walks handed out so far; the helpers sleep on it
  std::atomic<int> inside{0};
  std::atomic<int> next{0};              // the next part to take
  std::atomic<int> done{0};              // parts finished
  // The open walk; written only while no walk is open and nobody is inside.
  const PartWalk* walk = nullptr;
  std::size_t count = 0;
  int parts = 0;
};

void TakeParts(Crew& crew) {
  for (int part; (part = crew.next.fetch_add(1, std::memory_order_relaxed)) < crew.parts;) {
    (*crew.walk)(part, PartBegin(crew.count, crew.parts, part), PartBegin(crew.count, crew.parts, part + 1));
    if (crew.done.fetch_add(1, std::memory_order_acq_rel) + 1 == crew.parts) crew.done.notify_one();
  }
}

void Help(Crew& crew) {
  std::uint32_t seen = 0;
  for (;;) {
    AwaitChange(crew.posted, seen);
    seen = crew.posted.load(std::memory_order_acquire);
    crew.inside.fetch_add(1);
    if (crew.open.load()) TakeParts(crew);
    crew.inside.fetch_sub(1);
  }
}

Crew* StartCrew() {
  // Never destroyed: its threads may still be asleep in it while the program ends.
  Crew* crew = new Crew;
  const int threads = static_cast<int>(std::min(std::max(1u, std::thread::hardware_concurrency()),
                                                static_cast<unsigned>(MaxPixelThreads)));
  for (; crew->helpers + 1 < threads; ++crew->helpers) {
    try {
      std::thread(Help, std::ref(*crew)).detach();
    } catch (const std::system_error&) {
      break;  // the walks make do with the threads there are
    }
  }
  return crew;
}

// The crew for one walk, or nothing when it has no threads or another walk has it.
Crew* Enlist() {
  static Crew* const crew = StartCrew();
  if (crew->helpers == 0) return nullptr;
  bool expected = false;
  if (!crew->busy.compare_exchange_strong(expected, true, std::memory_order_acquire)) return nullptr;
  return crew;
}

void WalkWithCrew(Crew& crew, std::size_t count, int parts, const PartWalk& walk) {
  crew.walk = &walk;
  crew.count = count;
  crew.parts = parts;
  crew.next.store(0, std::memory_order_relaxed);
  crew.done.store(0, std::memory_order_relaxed);
  crew.open.store(true);
  crew.posted.fetch_add(1, std::memory_order_release);
  crew.posted.notify_all();
  TakeParts(crew);
  for (int done; (done = crew.done.load(std::memory_order_acquire)) != parts;) AwaitChange(crew.done, done);
  crew.open.store(false);
  // Whoever is still inside has found no part left and is on the way out.
  while (crew.inside.load() != 0) std::this_thread::yield();
}

}  // namespace

int PixelPartsFor(std::size_t count) {
  if (count < 2 * MinPartPixels || std::thread::hardware_concurrency() <= 1) return 1;
  return static_cast<int>(std::min<std::size_t>(MaxPixelParts, count / (MinPartPixels / 4)));
}

void WalkInParts(std::size_t count, int parts, const PartWalk& walk) {
  parts = std::clamp(parts, 1, MaxPixelParts);
  Crew* crew = parts > 1 ? Enlist() : nullptr;
  if (crew == nullptr) {
    for (int part = 0; part < parts; ++part) walk(part, PartBegin(count, parts, part), PartBegin(count, parts, part + 1));
    return;
  }
  WalkWithCrew(*crew, count, parts, walk);
  crew->busy.store(false, std::memory_order_release);
}

void WalkInPartsTwice(std::size_t count, int parts, const PartWalk& first, const std::function<void()>& between,
                      const PartWalk& second) {
  // The helpers spin for a while after a walk, so they are awake for the second.
  WalkInParts(count, parts, first);
  between();
  WalkInParts(count, parts, second);
}
