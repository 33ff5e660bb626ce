#pragma once
// Little-endian numbers in bytes read from a file: BMP headers, FSH directories, kit headers.

#include <cstddef>
#include <cstdint>

// The count (1 to 4) bytes at at, least significant first; 0 when the bytes end before them.
constexpr std::uint32_t ReadLittle(const std::uint8_t* bytes, std::size_t size, std::size_t at, int count) {
  if (at > size || std::size_t(count) > size - at) return 0;
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + std::size_t(i)];
  return value;
}

// The same, most significant first, as the QFS compression stores its sizes.
constexpr std::uint32_t ReadBig(const std::uint8_t* bytes, std::size_t size, std::size_t at, int count) {
  if (at > size || std::size_t(count) > size - at) return 0;
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[at + std::size_t(i)];
  return value;
}
