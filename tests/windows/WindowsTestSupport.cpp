/*
 * Carries names and bytes between UTF-8 strings and std::filesystem. PathOf and Utf8 go through
 * char8_t strings, which the library reads as UTF-8 whatever the code page, and the other helpers
 * open or build their paths through them.
 */
#include "tests/windows/WindowsTestSupport.h"

#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace windowstests {

std::filesystem::path PathOf(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return {name.begin(), name.end()};
}

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  // create_directory returns false for a folder that already exists, so a taken name leads to
  // another number.
  do path_ = std::filesystem::temp_directory_path() / ("velmora-test-" + std::to_string(random()));
  while (!std::filesystem::create_directory(path_));
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::operator/(const std::string& name) const { return Utf8(path_ / PathOf(name)); }

void WriteBytes(const std::string& name, const Bytes& bytes) {
  std::ofstream file(PathOf(name), std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadBytes(const std::string& name) {
  std::ifstream file(PathOf(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace windowstests
