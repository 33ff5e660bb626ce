#pragma once
// The engine reads pictures by name, as the window does: the page's bytes are put in a file
// of the picture's own name in the engine's memory file system for the length of a call,
// so that every message names the file as the user knows it.

#include <cstdint>
#include <string>
#include <vector>

class PictureFile {
public:
  PictureFile(const std::string& name, const std::vector<std::uint8_t>& bytes);
  // The file the page's worker has put there itself (see PicturePath), without a copy.
  explicit PictureFile(const std::string& name);
  ~PictureFile();
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;
  // The name to open it by: the picture's own, relative to the folder it lies in.
  const std::string& Name() const { return name_; }

private:
  std::string name_;
};

// Where the worker puts the bytes of the picture of that name for a PictureFile(name).
std::string PicturePath(const std::string& name);

// Whether the file whose first bytes are head (BmpLayoutBytes of them are enough) and whose
// size is size is a picture the window exports as it is, which a conversion leaves as it is.
bool IsEightBitUncompressedBmpFile(const std::vector<std::uint8_t>& head, double size);
