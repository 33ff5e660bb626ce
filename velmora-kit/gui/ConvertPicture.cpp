#include "velmora-kit/gui/ConvertPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "image/ConvertToEightBit.h"
#include "platform/Graphics.h"
#include "platform/Stream.h"

namespace kitgui {

namespace {

// The picture's pixels as red, green and blue bytes, top row first, rows without fill.
bool DecodeRgb(const std::vector<std::uint8_t>& picture, const std::string& file, std::vector<std::uint8_t>& rgb,
               int& width, int& height, std::string& why) {
  // Read from memory: the program has read the file (by its own name's bytes, and only a
  // regular file), so that Qt never opens it by name.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(picture.data()), qsizetype(picture.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(int(MaxBitmapBytes / (1024 * 1024)));
  const QSize size = reader.size();
  if (size.isValid() && std::int64_t(size.width()) * size.height() > MaxConvertedPixels) {
    why = "Cannot convert " + file + ": the picture is too large (" + std::to_string(size.width()) + " x " +
          std::to_string(size.height()) + ").";
    return false;
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    why = "Cannot load " + file + ": " + reader.errorString().toStdString() + ".";
    return false;
  }
  // Transparency is dropped: every pixel keeps its colour without its alpha.
  image = image.convertToFormat(QImage::Format_RGB888);
  if (image.isNull() || std::int64_t(image.width()) * image.height() > MaxConvertedPixels) {
    why = "Cannot convert " + file + ": the picture is too large.";
    return false;
  }
  width = image.width();
  height = image.height();
  const std::size_t rowBytes = std::size_t(width) * 3;
  rgb.resize(rowBytes * std::size_t(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(rgb.data() + rowBytes * std::size_t(y), image.constScanLine(y), rowBytes);
  return true;
}

}  // namespace

bool DecodeTrueColour(const std::vector<std::uint8_t>& picture, const std::string& file, TrueColourArt& art,
                      std::string& why) {
  std::vector<std::uint8_t> rgb;
  if (!DecodeRgb(picture, file, rgb, art.Width, art.Height, why)) return false;
  const std::size_t count = rgb.size() / 3;
  art.Rgba.assign(count * 4, 255);
  for (std::size_t i = 0; i < count; ++i) std::memcpy(&art.Rgba[4 * i], &rgb[3 * i], 3);
  return true;
}

bool ConvertPicture(const std::vector<std::uint8_t>& picture, const std::string& file, int maxColours, bool dither,
                    std::vector<std::uint8_t>& bmp, int& colours, std::string& why) {
  std::vector<std::uint8_t> rgb;
  int width = 0, height = 0;
  if (!DecodeRgb(picture, file, rgb, width, height, why)) return false;
  GBitmap converted;
  ConvertToEightBit(converted, rgb.data(), width, height, maxColours, dither);
  // The colours the pixels use, as the user would count them in the picture.
  bool used[PaletteEntries] = {};
  const std::size_t stride = std::size_t(width) + RowFill(std::uint32_t(width));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) used[converted.Pixels[stride * std::size_t(y) + std::size_t(x)]] = true;
  colours = int(std::count(std::begin(used), std::end(used), true));

  TMemoryStream stream;
  WriteBitmapStream(converted, stream);
  bmp.assign(stream.Memory(), stream.Memory() + stream.Size());
  return true;
}

}  // namespace kitgui
