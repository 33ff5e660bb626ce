#include "PictureFiles.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "JsBytes.h"
#include "platform/Bmp.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

using emscripten::val;

namespace {

constexpr const char* Folder = "/pictures";
// A name the file system cannot hold as one file.
constexpr const char* StandInName = "picture";

std::string FileNameFor(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return StandInName;
  return name;
}

const BrowserPicture*& Pending() {
  static const BrowserPicture* picture = nullptr;
  return picture;
}

void DecodeWithBrowser(const TPictureSource& source, TBitmap& target) {
  const BrowserPicture* picture = Pending();
  std::uint8_t head[2] = {};
  const bool bmp = source.Read(0, head, 2) == 2 && (head[0] | head[1] << 8) == BmpSignature;
  if (!picture || !bmp) throw Exception(InvalidBitmapText);
  const std::size_t count = std::size_t(picture->Width) * std::size_t(picture->Height);
  if (std::int64_t(count) * 3 > MaxBitmapBytes) throw Exception(OutOfMemoryText);
  if (picture->Rgba.size() != count * 4) throw Exception(InvalidBitmapText);
  std::vector<std::uint8_t> bgr(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    bgr[3 * i] = picture->Rgba[4 * i + 2];
    bgr[3 * i + 1] = picture->Rgba[4 * i + 1];
    bgr[3 * i + 2] = picture->Rgba[4 * i];
  }
  target.Take(picture->Width, picture->Height, pf24bit, DefaultPalette(), std::move(bgr));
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

std::optional<BrowserPicture> BrowserPictureFromJs(const val& decoded) {
  if (decoded.isNull() || decoded.isUndefined()) return std::nullopt;
  BrowserPicture picture{decoded["width"].as<int>(), decoded["height"].as<int>(), FromJs(decoded["rgba"])};
  if (picture.Width <= 0 || picture.Height <= 0) return std::nullopt;
  return picture;
}

DecodedByBrowser::DecodedByBrowser(std::optional<BrowserPicture> picture) : picture_(std::move(picture)) {
  Pending() = picture_ ? &*picture_ : nullptr;
  static const bool installed = (SetPictureDecoder(DecodeWithBrowser), true);
  (void)installed;
}

DecodedByBrowser::~DecodedByBrowser() { Pending() = nullptr; }

bool IsEightBitUncompressedBmp(const std::vector<std::uint8_t>& bytes) {
  // As velmora-kit tells it, from the headers as stored; what the bytes do not hold reads as 0.
  const BmpHeaders headers = ReadBmpHeaders(bytes.data(), bytes.size());
  return headers.Signature && headers.Info.biBitCount == 8 && headers.Info.biCompression == BI_RGB;
}

bool PreviewNeedsBrowser(const std::vector<std::uint8_t>& head) {
  // The bitmap decodes itself every picture the export takes; any other BMP it leaves to
  // another decoder.
  const bool bmp = head.size() >= 2 && (head[0] | head[1] << 8) == BmpSignature;
  return bmp && !IsEightBitUncompressedBmp(head);
}
