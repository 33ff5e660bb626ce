#include "velmora-kit/gui/ConvertPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstring>

#include "image/ConvertPicture.h"
#include "image/ConvertToEightBit.h"
#include "image/PictureDecode.h"
#include "platform/Graphics.h"
#include "platform/Stream.h"

namespace kitgui {

namespace {

// The picture's colours as Qt reads them, alpha as stored; false with the reason.
bool DecodeWithQt(const std::vector<std::uint8_t>& picture, const std::string& file, DecodedPicture& decoded,
                  std::string& why) {
  // Read from memory: the program has read the file (by its own name's bytes, and only a
  // regular file), so that Qt never opens it by name.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(picture.data()), qsizetype(picture.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(int(MaxBitmapBytes / (1024 * 1024)));
  const QSize size = reader.size();
  if (size.isValid() && std::int64_t(size.width()) * size.height() > MaxConvertedPixels) {
    why = OutcomeText(TooLargeToConvert(file, size.width(), size.height()));
    return false;
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    why = OutcomeText(NotLoaded(file, SystemFailed(reader.errorString().toStdString())));
    return false;
  }
  // Colours as stored, alpha not multiplied in: the engine's conversion drops it.
  image = image.convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull() || std::int64_t(image.width()) * image.height() > MaxConvertedPixels) {
    why = OutcomeText(NotConverted(file, Refused(Problem::PictureTooLargeUnsized)));
    return false;
  }
  decoded.Width = image.width();
  decoded.Height = image.height();
  const std::size_t rowBytes = std::size_t(image.width()) * 4;
  decoded.Pixels.resize(rowBytes * std::size_t(image.height()));
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(decoded.Pixels.data() + rowBytes * std::size_t(y), image.constScanLine(y), rowBytes);
  return true;
}

}  // namespace

bool DecodeTrueColour(const std::vector<std::uint8_t>& picture, const std::string& file, TrueColourArt& art,
                      std::string& why) {
  DecodedPicture decoded;
  if (!DecodeWithQt(picture, file, decoded, why)) return false;
  art = ArtOfDecoded(std::move(decoded));
  return true;
}

bool ConvertPicture(const std::vector<std::uint8_t>& picture, const std::string& file, int maxColours, bool dither,
                    std::vector<std::uint8_t>& bmp, int& colours, std::string& why) {
  DecodedPicture decoded;
  if (!DecodeWithQt(picture, file, decoded, why)) return false;
  bmp = ConvertedBmpFile(decoded, maxColours, dither, colours);
  return true;
}

}  // namespace kitgui
