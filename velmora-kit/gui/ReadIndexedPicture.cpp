/*
 * Decodes a picture's bytes with Qt and copies its values and colour table into a GBitmap record.
 * Both refusals come before NewPicture, so that a failed call says why and leaves the caller's
 * record as it was.
 */
#include "velmora-kit/gui/ReadIndexedPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>

#include "image/BitmapRows.h"
#include "image/PictureDecode.h"
#include "platform/Bmp.h"

namespace kitgui {

kitcli::PictureRead ReadIndexedPicture(const std::vector<std::uint8_t>& bytes, const std::string& name,
                                       GBitmap& picture, std::string& why) {
  // From memory, as the program read the file: Qt never opens it by name.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  // Neither data nor the buffer copies the bytes, so the caller's vector has to stay unchanged
  // while the reader works.
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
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
  const QList<QRgb> table = image.colorTable();
  // The record's palette has room for PaletteEntries colours; a longer table is cut there.
  const std::size_t colours = std::min<std::size_t>(std::size_t(table.size()), PaletteEntries);
  NewPicture(picture, image.width(), image.height());
  picture.InfoHeader.biClrUsed = std::uint32_t(colours);
  for (std::size_t i = 0; i < colours; ++i) {
    const QRgb colour = table[qsizetype(i)];
    picture.Palette[i] = {std::uint8_t(qBlue(colour)), std::uint8_t(qGreen(colour)), std::uint8_t(qRed(colour)), 0};
  }
  // Only the width is copied: in a picture 5 wide, the last 3 of a row's 8 bytes are Qt's padding.
  for (int y = 0; y < image.height(); ++y) std::copy_n(image.constScanLine(y), image.width(), PictureRow(picture, y));
  return kitcli::PictureRead::Indexed;
}

}  // namespace kitgui
