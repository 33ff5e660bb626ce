#pragma once
// One scratch file per fuzzing process, in a folder of its own under $TMPDIR (or /dev/shm,
// which keeps the per-input writes off the disk). The folder goes when the process exits.

#include <cstddef>
#include <cstdint>
#include <string>

// Replaces the scratch file's content with the given bytes and returns its path.
const std::string& WriteFuzzTempFile(const std::uint8_t* data, std::size_t size);
