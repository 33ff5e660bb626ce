#include "velmora-kit/gui/ConvertPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

#include "image/ConvertToEightBit.h"
#include "platform/Graphics.h"
#include "platform/Stream.h"

namespace kitgui {

namespace {

std::string TooLarge(const std::string& file, QSize size) {
  return "Cannot convert " + file + ": the picture is too large (" + std::to_string(size.width()) + " x " +
         std::to_string(size.height()) + ").";
}

// Decodes the picture, into the pixels of into when the reader can take them (a picture of
// into's size and format): false with the reason.
bool ReadPicture(const std::vector<std::uint8_t>& picture, const std::string& file, QImage& image, std::string& why,
                 const std::function<QImage(QSize, QImage::Format)>& into = {}) {
  // Read from memory: the program has read the file (by its own name's bytes, and only a
  // regular file), so that Qt never opens it by name.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(picture.data()), qsizetype(picture.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(int(MaxBitmapBytes / (1024 * 1024)));
  const QSize size = reader.size();
  if (size.isValid() && std::int64_t(size.width()) * size.height() > MaxConvertedPixels) {
    why = TooLarge(file, size);
    return false;
  }
  if (into && size.isValid()) image = into(size, reader.imageFormat());
  if (!reader.read(&image) || image.isNull()) {
    why = "Cannot load " + file + ": " + reader.errorString().toStdString() + ".";
    return false;
  }
  if (std::int64_t(image.width()) * image.height() > MaxConvertedPixels) {
    why = TooLarge(file, image.size());
    return false;
  }
  return true;
}

// The picture's pixels as red, green and blue bytes, top row first, rows without fill.
bool DecodeRgb(const std::vector<std::uint8_t>& picture, const std::string& file, std::vector<std::uint8_t>& rgb,
               int& width, int& height, std::string& why) {
  QImage image;
  if (!ReadPicture(picture, file, image, why)) return false;
  // Transparency is dropped: every pixel keeps its colour without its alpha.
  image = image.convertToFormat(QImage::Format_RGB888);
  if (image.isNull()) {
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

// Qt's 32-bit pixels (0xAARRGGBB words) whose colour is the pixel's without its alpha.
bool WordsOfColour(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
}

}  // namespace

bool DecodeTrueColour(const std::vector<std::uint8_t>& picture, const std::string& file, TrueColourArt& art,
                      std::string& why) {
  // The common pictures (PNG and BMP of 24 or 32 bits) are decoded straight into the art's
  // pixels and put in its order there, so that a large picture is held once.
  QImage image;
  const auto into = [&](QSize size, QImage::Format format) {
    if (!WordsOfColour(format)) return QImage();
    art.Rgba.resize(std::size_t(size.width()) * std::size_t(size.height()) * 4);
    return QImage(art.Rgba.data(), size.width(), size.height(), size.width() * 4, format);
  };
  if (!ReadPicture(picture, file, image, why, into)) return false;
  art.Width = image.width();
  art.Height = image.height();
  const std::size_t count = std::size_t(art.Width) * std::size_t(art.Height);
  if (image.constBits() == art.Rgba.data() && WordsOfColour(image.format()) && art.Rgba.size() == count * 4 &&
      image.bytesPerLine() == qsizetype(art.Width) * 4) {
    std::uint8_t* p = art.Rgba.data();
    for (std::size_t i = 0; i < count; ++i, p += 4) {
      QRgb word;
      std::memcpy(&word, p, sizeof word);
      p[0] = std::uint8_t(qRed(word));
      p[1] = std::uint8_t(qGreen(word));
      p[2] = std::uint8_t(qBlue(word));
      p[3] = 255;
    }
    return true;
  }
  // Any other: by Qt's conversion, as the 8-bit conversion takes it.
  image = QImage();
  std::vector<std::uint8_t>().swap(art.Rgba);
  std::vector<std::uint8_t> rgb;
  if (!DecodeRgb(picture, file, rgb, art.Width, art.Height, why)) return false;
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
