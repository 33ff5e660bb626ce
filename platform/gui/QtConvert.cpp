/*
 * Copies colours and bitmaps into Qt's types, giving a null image for an empty bitmap or a failed
 * allocation.
 */
#include "platform/gui/QtConvert.h"

#include <cstring>

QColor ToQColor(TColor color) {
  return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

QImage ToQImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return {};
  const bool indexed = bitmap.PixelFormat() == pf8bit;
  QImage image(bitmap.Width(), bitmap.Height(),
               indexed ? QImage::Format_Indexed8 : QImage::Format_BGR888);
  if (image.isNull()) return {};
  const std::size_t rowBytes = std::size_t(bitmap.Width()) * bitmap.BytesPerPixel();
  // Copied by rows because QImage pads each line to 4 bytes: 5 indexed pixels take 8 bytes there
  // and 5 here.
  for (int y = 0; y < bitmap.Height(); ++y)
    std::memcpy(image.scanLine(y), bitmap.ScanLine(y), rowBytes);
  if (indexed) {
    QList<QRgb> table;
    for (const TPaletteEntry& e : bitmap.Palette()) table << qRgb(e.Red, e.Green, e.Blue);
    image.setColorTable(table);
  }
  return image;
}
