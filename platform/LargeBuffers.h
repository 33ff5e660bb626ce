#pragma once
// Buffers of a whole picture's pixels: asking the system for them in large pages before they
// are first touched saves a fault for every 4 KB of a picture of megabytes.

#include <cstddef>
#include <cstdint>
#include <vector>

// Tells the system that bytes [at, at + count), not yet touched, will be used whole.
void AdviseWholeUse(void* at, std::size_t count);

// A vector of count zero bytes, allocated so.
std::vector<std::uint8_t> WholeUseBytes(std::size_t count);
