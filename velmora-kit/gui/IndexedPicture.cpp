/*
 * Turns the bytes of a picture into its pixel values and colour table. Qt decodes them from
 * memory, and the result is sorted into unreadable, not indexed or indexed; the first two set why
 * and leave the caller's picture as it was.
 */
#include "velmora-kit/gui/IndexedPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "image/PictureDecode.h"

#include "platform/Graphics.h"

namespace kitgui {

kitcli::PictureRead ReadIndexedPicture(const std::vector<std::uint8_t>& bytes, const std::string& name,
                                       IndexedPicture& picture, std::string& why) {
  // From memory, as the program read the file: Qt never opens it by name.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Qt counts this limit in megabytes, and 0 would switch it off.
  reader.setAllocationLimit(int(MaxBitmapBytes / (1024 * 1024)));
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    why = OutcomeText(NotLoaded(name, SystemFailed(reader.errorString().toStdString())));
    return kitcli::PictureRead::Unreadable;
  }
  // A picture of two colours keeps its table and its values as one of 8 bits.
  if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
    image = image.convertToFormat(QImage::Format_Indexed8);
  if (image.format() != QImage::Format_Indexed8) {
    why = kitcli::NotIndexedText;
    return kitcli::PictureRead::NotIndexed;
  }
  picture = IndexedPicture{image.width(), image.height(), {}, {}};
  // Entries are stored blue first: pure red becomes {0, 0, 255, 0}.
  for (const QRgb colour : image.colorTable())
    picture.Colours.push_back(
        {std::uint8_t(qBlue(colour)), std::uint8_t(qGreen(colour)), std::uint8_t(qRed(colour)), 0});
  picture.Values.reserve(std::size_t(image.width()) * std::size_t(image.height()));
  // Qt pads rows to a multiple of 4 bytes, so they are taken one by one: at width 5, 5 bytes of 8
  // are kept.
  for (int y = 0; y < image.height(); ++y)
    picture.Values.insert(picture.Values.end(), image.constScanLine(y), image.constScanLine(y) + image.width());
  return kitcli::PictureRead::Indexed;
}

}  // namespace kitgui
