/*
 * Writes each input over the same scratch file. The first call makes the folder and registers its
 * removal at exit; later calls reuse the path. A failure to make the folder or write the file
 * prints the reason and aborts, so no input is tried against stale content.
 */
#include "fuzz/FuzzTempFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path ScratchBase() {
  if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
  std::error_code ignored;
  if (std::filesystem::is_directory("/dev/shm", ignored)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

std::string& ScratchFolder() {
  static std::string folder;
  return folder;
}

void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchFolder(), ignored);
}

const std::string& ScratchPath() {
  static const std::string path = [] {
    std::string pattern = (ScratchBase() / "velmora-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("velmora fuzz: cannot make a scratch folder");
      std::abort();
    }
    // Touched before atexit: exit work runs in reverse order, so the folder's string is still
    // alive when RemoveScratchFolder reads it.
    ScratchFolder() = pattern;
    std::atexit(RemoveScratchFolder);
    return pattern + "/input.bmp";
  }();
  return path;
}

}  // namespace

const std::string& WriteFuzzTempFile(const std::uint8_t* data, std::size_t size) {
  const std::string& path = ScratchPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // fclose is checked too, since buffered bytes may only fail to reach the file there.
  if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
    std::perror("velmora fuzz: cannot write the scratch file");
    std::abort();
  }
  return path;
}
