/*
 * Ties a picture's file in memory to the life of a PictureFile. Both constructors make the folder
 * and enter it, and the destructor removes the file by its relative name, so the working directory
 * must not change in between.
 */
#include "PictureFiles.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "image/BmpDecode.h"

namespace {

constexpr const char* Folder = "/pictures";
// A name the file system cannot hold as one file.
constexpr const char* StandInName = "picture";

std::string FileNameFor(const std::string& name) {
  // A slash would make the name a path: "a/b.bmp" is stored as "picture".
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return StandInName;
  return name;
}

}  // namespace

std::string PicturePath(const std::string& name) {
  std::error_code ignored;
  std::filesystem::create_directories(Folder, ignored);
  return std::string(Folder) + "/" + FileNameFor(name);
}

PictureFile::PictureFile(const std::string& name) : name_(FileNameFor(name)) {
  PicturePath(name);
  chdir(Folder);
}

PictureFile::PictureFile(const std::string& name, const std::vector<std::uint8_t>& bytes) : PictureFile(name) {
  if (std::FILE* file = std::fopen(name_.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

PictureFile::~PictureFile() { std::remove(name_.c_str()); }

bool IsEightBitUncompressedBmpFile(const std::vector<std::uint8_t>& head, double size) {
  // A size below zero becomes 0, since casting a negative double to an unsigned type is undefined.
  return IsEightBitUncompressedBmp(head, size > 0 ? std::uint64_t(size) : 0);
}
