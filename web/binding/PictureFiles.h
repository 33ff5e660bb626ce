#pragma once
// The engine reads pictures by name, as the window does: the page's bytes are put in a file
// of the picture's own name in the engine's memory file system for the length of a call,
// so that every message names the file as the user knows it.

#include <emscripten/val.h>

#include <cstdint>
#include <optional>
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

// A picture the browser decoded for the preview: the pictures the engine's bitmap leaves to
// another decoder (other depths, run-length data), which Qt decodes on the desktop. RGBA,
// top row first; without pixels for a picture larger than the engine takes.
struct BrowserPicture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rgba;
};

// { width, height, rgba } from the page, or none for null.
std::optional<BrowserPicture> BrowserPictureFromJs(const emscripten::val& decoded);

// Makes the browser's picture the one the preview's decoder gives for the loads within its
// lifetime; without one (or for a file that is no BMP) the decoder refuses as Qt's does.
class DecodedByBrowser {
public:
  explicit DecodedByBrowser(std::optional<BrowserPicture> picture);
  ~DecodedByBrowser();
  DecodedByBrowser(const DecodedByBrowser&) = delete;
  DecodedByBrowser& operator=(const DecodedByBrowser&) = delete;

private:
  std::optional<BrowserPicture> picture_;
};

// Whether the bytes (the first BmpHeadBytes are enough) are a BMP whose header gives 8 bits and no compression: the only
// pictures the window exports, which a conversion leaves as they are.
bool IsEightBitUncompressedBmp(const std::vector<std::uint8_t>& bytes);

// Whether the engine's bitmap leaves the preview of the file whose first bytes are head to
// another decoder: a BMP file that it does not decode itself.
bool PreviewNeedsBrowser(const std::vector<std::uint8_t>& head);
