#pragma once
// What the Windows tests share: names in UTF-8 as the engine takes them, a temporary folder,
// and a file's bytes. tests/support needs POSIX calls, so these stand apart.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace windowstests {

using Bytes = std::vector<std::uint8_t>;

// The path of a UTF-8 name, and back.
std::filesystem::path PathOf(const std::string& name);
std::string Utf8(const std::filesystem::path& path);

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The UTF-8 name of name in the folder.
  std::string operator/(const std::string& name) const;
  const std::filesystem::path& Path() const { return path_; }

private:
  std::filesystem::path path_;
};

void WriteBytes(const std::string& name, const Bytes& bytes);
Bytes ReadBytes(const std::string& name);

}  // namespace windowstests
