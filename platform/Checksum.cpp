/*
 * Folds in each byte through one lookup in a 256-entry table built at compile time.
 */
#include "platform/Checksum.h"

#include <array>

namespace {

// In bit-reversed form, to match the right shifts below.
constexpr std::uint32_t Polynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? Polynomial ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> Table = MakeTable();

}  // namespace

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count, std::uint32_t crc) {
  // Undoes the closing inversion of an earlier call, so chunks chain into one checksum.
  crc = ~crc;
  for (std::size_t i = 0; i < count; ++i) crc = Table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
