#include "image/PixelParts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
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

// Past this a waiting part sleeps instead: between() may be held up by the window.
constexpr auto SpinLimit = std::chrono::milliseconds(2);

void AwaitTrue(const std::atomic<bool>& flag) {
  const auto until = std::chrono::steady_clock::now() + SpinLimit;
  while (!flag.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() > until) {
      flag.wait(false, std::memory_order_acquire);
      return;
    }
    std::this_thread::yield();
  }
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

void WalkInPartsTwice(std::size_t count, int parts, const PartWalk& first, const std::function<void()>& between,
                      const PartWalk& second) {
  parts = std::clamp(parts, 1, MaxPixelParts);
  std::atomic<int> firstsLeft{parts - 1};
  std::atomic<bool> firstsDone{false};
  std::atomic<bool> go{false};
  auto both = [&](int part, std::size_t begin, std::size_t end) {
    first(part, begin, end);
    if (firstsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      firstsDone.store(true, std::memory_order_release);
      firstsDone.notify_one();
    }
    AwaitTrue(go);
    second(part, begin, end);
  };
  std::array<std::thread, MaxPixelParts> threads;
  std::array<bool, MaxPixelParts> onCaller{};
  for (int part = 0; part + 1 < parts; ++part) {
    try {
      threads[part] = std::thread(both, part, PartBegin(count, parts, part), PartBegin(count, parts, part + 1));
    } catch (const std::system_error&) {
      onCaller[part] = true;
      first(part, PartBegin(count, parts, part), PartBegin(count, parts, part + 1));
      if (firstsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) firstsDone.store(true, std::memory_order_release);
    }
  }
  const std::size_t lastBegin = PartBegin(count, parts, parts - 1);
  first(parts - 1, lastBegin, count);
  if (parts > 1) AwaitTrue(firstsDone);
  between();
  go.store(true, std::memory_order_release);
  go.notify_all();
  for (int part = 0; part + 1 < parts; ++part)
    if (onCaller[part]) second(part, PartBegin(count, parts, part), PartBegin(count, parts, part + 1));
  second(parts - 1, lastBegin, count);
  for (std::thread& thread : threads)
    if (thread.joinable()) thread.join();
}
