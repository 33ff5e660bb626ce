#include "platform/LargeBuffers.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__linux__) && defined(MADV_HUGEPAGE)
namespace {

// Below this, ordinary pages cost nothing worth saving.
constexpr std::size_t LargeBytes = std::size_t(4) << 20;
constexpr std::size_t LargePage = std::size_t(2) << 20;

}  // namespace
#endif

void AdviseWholeUse([[maybe_unused]] void* at, [[maybe_unused]] std::size_t count) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (count < LargeBytes) return;
  // Only whole large pages inside the buffer can be large pages.
  const auto begin = (reinterpret_cast<std::uintptr_t>(at) + LargePage - 1) & ~(LargePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(at) + count) & ~(LargePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

std::vector<std::uint8_t> WholeUseBytes(std::size_t count) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(count);
  AdviseWholeUse(bytes.data(), count);
  bytes.resize(count);
  return bytes;
}
