#include "kit/LoadPicture.h"

#include <cstring>
#include <vector>

#include "image/BitmapRows.h"
#include "image/BmpFile.h"

namespace {

// Whether the bytes before the pixels and the pixels, one after the other, hold all that
// the preview's decoder reads of the file: the picture's rows lie within its pixel bytes.
bool PreviewFromMemory(const GBitmap& image, const std::vector<std::uint8_t>& head) {
  return !head.empty() && HoldsAllRows(image);
}

// What the working image held before a load, for a load that must leave it so.
struct Held {
  BITMAPFILEHEADER FileHeader;
  BITMAPINFOHEADER InfoHeader;
  RGBQUAD Palette[PaletteEntries];
};

Held HeldBy(const GBitmap& image) {
  Held held{image.FileHeader, image.InfoHeader, {}};
  std::memcpy(held.Palette, image.Palette, sizeof held.Palette);
  return held;
}

// What the window shows and what it would export agree: nothing, and the working image
// keeps what it held before, as if the file had never been read.
void PutBack(GBitmap& image, const Held& held) {
  ReleasePixels(image);
  image.FileHeader = held.FileHeader;
  image.InfoHeader = held.InfoHeader;
  std::memcpy(image.Palette, held.Palette, sizeof held.Palette);
}

}  // namespace

Outcome LoadPicture(GBitmap& image, const std::string& fileName, const ShowLoaded& show) {
  ReleasePixels(image);
  const Held held = HeldBy(image);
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
    PutBack(image, held);
    throw;
  }
  return read;
}

Outcome LoadPicture(GBitmap& image, const std::string& fileName) {
  ReleasePixels(image);
  const Held held = HeldBy(image);
  std::vector<std::uint8_t> head;
  const Outcome read = LoadBitmapFile(image, fileName, &head);
  if (read.Kind == OutcomeKind::Refused) return read;
  // A file the preview would decode whole is read as its decoder reads it.
  if (!PreviewFromMemory(image, head)) {
    std::vector<std::uint8_t> bytes;
    if (Outcome readable = ReadBmpFile(fileName, bytes); !readable) {
      PutBack(image, held);
      return readable;
    }
  }
  return read;
}
