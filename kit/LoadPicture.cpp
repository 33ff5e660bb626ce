#include "kit/LoadPicture.h"

#include <cstring>
#include <vector>

#include "image/BmpFile.h"

namespace {

// Whether the bytes before the pixels and the pixels, one after the other, hold all that
// the preview's decoder reads of the file: the picture's rows lie within its pixel bytes.
bool PreviewFromMemory(const GBitmap& image, const std::vector<std::uint8_t>& head) {
  const BITMAPINFOHEADER& info = image.InfoHeader;
  if (!image.Pixels || head.empty() || info.biWidth <= 0) return false;
  const std::uint64_t rows = info.biHeight < 0 ? -std::int64_t(info.biHeight) : std::int64_t(info.biHeight);
  const std::uint64_t rowBytes = std::uint64_t(info.biWidth) + RowFill(std::uint32_t(info.biWidth));
  return rows * rowBytes <= info.biSizeImage;
}

}  // namespace

Outcome LoadPicture(GBitmap& image, const std::string& fileName, const ShowLoaded& show) {
  ReleasePixels(image);
  const BITMAPFILEHEADER fileHeader = image.FileHeader;
  const BITMAPINFOHEADER infoHeader = image.InfoHeader;
  RGBQUAD palette[PaletteEntries];
  std::memcpy(palette, image.Palette, sizeof palette);
  // The file is read once: a picture the working image takes is shown from the bytes just
  // read.
  std::vector<std::uint8_t> head;
  const Outcome read = LoadBitmapFile(image, fileName, &head);
  if (read.Kind == OutcomeKind::Refused) return read;

  try {
    if (PreviewFromMemory(image, head))
      show(head, {image.Pixels.get(), image.InfoHeader.biSizeImage});
    else
      show({}, {});
  } catch (...) {
    // What the window shows and what it would export agree: nothing, and the working image
    // keeps what it held before, as if the file had never been read.
    ReleasePixels(image);
    image.FileHeader = fileHeader;
    image.InfoHeader = infoHeader;
    std::memcpy(image.Palette, palette, sizeof palette);
    throw;
  }
  return read;
}

Outcome LoadPicture(GBitmap& image, const std::string& fileName) {
  return LoadPicture(image, fileName, [&](std::span<const std::uint8_t> head, std::span<const std::uint8_t>) {
    if (head.empty()) ReadBmpFile(fileName);
  });
}
