#include "kit/LoadPicture.h"

#include <cstring>
#include <vector>

#include "image/BitmapLoad.h"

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

void ClearPreview(TBitmap& preview) {
  preview.SetWidth(0);
  preview.SetHeight(0);
}

}  // namespace

Outcome LoadPicture(GBitmap& image, TBitmap& preview, const std::string& fileName, PreviewUse use) {
  ReleasePixels(image);
  const BITMAPFILEHEADER fileHeader = image.FileHeader;
  const BITMAPINFOHEADER infoHeader = image.InfoHeader;
  RGBQUAD palette[PaletteEntries];
  std::memcpy(palette, image.Palette, sizeof palette);
  // The file is read once: the preview of a picture the working image takes is decoded from
  // the bytes just read.
  std::vector<std::uint8_t> head;
  const Outcome read = LoadBitmapFile(image, fileName, &head);
  if (read.Kind == OutcomeKind::Refused) {
    ClearPreview(preview);  // a damaged file is shown as nothing, and said to be damaged
    return read;
  }

  try {
    // One the export alone sees reads the working image's rows where they lie.
    const std::span<const std::uint8_t> rows{image.Pixels.get(), image.Pixels ? image.InfoHeader.biSizeImage : 0};
    if (PreviewFromMemory(image, head) && use == PreviewUse::Shown)
      LoadBitmapPicture(preview, head, rows);
    else if (PreviewFromMemory(image, head))
      ViewBitmapPicture(preview, head, rows);
    else
      LoadBitmapPicture(preview, fileName);
  } catch (...) {
    // What the window shows and what it would export agree: nothing, and the working image
    // keeps what it held before, as if the file had never been read.
    ReleasePixels(image);
    image.FileHeader = fileHeader;
    image.InfoHeader = infoHeader;
    std::memcpy(image.Palette, palette, sizeof palette);
    ClearPreview(preview);
    throw;
  }
  return read;
}
