#pragma once
// CRC-32 (the polynomial of zlib and PNG), for telling a whole file of the program's own
// from one cut short or mangled.

#include <cstddef>
#include <cstdint>

// The checksum of bytes, continuing from crc (0 to begin).
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count, std::uint32_t crc = 0);
