#pragma once
// What the velmora-kit tests share: the command run inside the test program with its output
// kept, and the facts of the sample kit that the checks lean on.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/velmora-kit/RecolourNotes.h"

namespace kittest {

using testsupport::FilesIn;

inline constexpr const char* SampleKit = "kit/sample-kit.fsh";

struct KitRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs velmora-kit with args (the program's name left out, each as the system's bytes),
// input on its standard input.
KitRun RunKit(const std::vector<std::string>& args, const std::string& input = {});

// For failure output.
std::string Shown(const KitRun& run);

std::vector<std::string> Lines(const std::string& text);

// What a usage error looks like: status 2, nothing on standard output, the complaint and
// the usage line ("usage: velmora-kit COMMAND ...") on standard error.
void ExpectUsageError(const KitRun& run, const std::string& command);

// What velmora-kit export says of a picture that the window refuses with windowText: the
// same after the picture's name, then a hint of what to do about it on the command line,
// each line ended.
std::string CommandLineWords(const std::string& windowText, const std::filesystem::path& picture);

// Every slot pixel (x, y) of the sample kit, top row first.
inline std::uint8_t SamplePixel(std::uint32_t x, std::uint32_t y) {
  return std::uint8_t(192 + (x + 2 * y) % 64);
}

// Byte at of a little-endian field of count bytes.
std::uint32_t Little(const std::vector<std::uint8_t>& bytes, std::size_t at, int count);
void PutLittle(std::vector<std::uint8_t>& bytes, std::size_t at, int count, std::uint32_t value);

// The number of bytes in which two files of the same length differ.
std::size_t DifferingBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

}  // namespace kittest
