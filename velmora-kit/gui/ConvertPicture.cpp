#include "velmora-kit/gui/ConvertPicture.h"

#include <QImage>
#include <QImageReader>

#include <cstring>

#include "image/ConvertToEightBit.h"
#include "platform/Graphics.h"
#include "platform/Stream.h"

namespace kitgui {

bool ConvertPicture(const std::string& file, int maxColours, bool dither, std::vector<std::uint8_t>& bmp,
                    std::string& why) {
  QImageReader reader(QString::fromStdString(file));
  reader.setAllocationLimit(int(MaxBitmapBytes / (1024 * 1024)));
  const QSize size = reader.size();
  if (size.isValid() && std::int64_t(size.width()) * size.height() > MaxConvertedPixels) {
    why = "Cannot convert " + file + ": the picture is too large (" + std::to_string(size.width()) + " x " +
          std::to_string(size.height()) + ").";
    return false;
  }
  QImage picture;
  if (!reader.read(&picture) || picture.isNull()) {
    why = "Cannot load " + file + ": " + reader.errorString().toStdString() + ".";
    return false;
  }
  // Transparency is dropped: every pixel keeps its colour without its alpha.
  picture = picture.convertToFormat(QImage::Format_RGB888);
  if (picture.isNull() || std::int64_t(picture.width()) * picture.height() > MaxConvertedPixels) {
    why = "Cannot convert " + file + ": the picture is too large.";
    return false;
  }
  const std::size_t rowBytes = std::size_t(picture.width()) * 3;
  std::vector<std::uint8_t> rgb(rowBytes * std::size_t(picture.height()));
  for (int y = 0; y < picture.height(); ++y)
    std::memcpy(rgb.data() + rowBytes * std::size_t(y), picture.constScanLine(y), rowBytes);
  GBitmap converted;
  ConvertToEightBit(converted, rgb.data(), picture.width(), picture.height(), maxColours, dither);

  TMemoryStream stream;
  WriteBitmapStream(converted, stream);
  bmp.assign(stream.Memory(), stream.Memory() + stream.Size());
  return true;
}

}  // namespace kitgui
