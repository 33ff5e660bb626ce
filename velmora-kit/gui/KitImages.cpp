/*
 * Draws a kit's data into Qt images and encodes images as file bytes in memory. A slot becomes an
 * indexed image, which is written by itself or painted by DrawSheet at the place LayOutSheet gives
 * it; PictureBytes then hands the finished image to Qt's writer. Nothing is kept between calls,
 * but measuring and drawing text needs a running Qt Gui application.
 */
#include "velmora-kit/gui/KitImages.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

#include "kit/Sheet.h"

namespace kitgui {

namespace {

QColor Colour(const SheetColour& colour) { return QColor(colour.Red, colour.Green, colour.Blue); }

}  // namespace

QImage SlotImage(const std::vector<std::uint8_t>& kit, const KitSlot& slot) {
  QImage image(int(slot.Width), int(slot.Height), QImage::Format_Indexed8);
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(kit, palette);
  QList<QRgb> colours;
  for (const RGBQUAD& entry : palette) colours << qRgb(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
  image.setColorTable(colours);
  const std::vector<std::uint8_t> pixels = KitSlotBytes(kit, slot);
  // Qt pads rows to 4 bytes while the slot's values lie close together: at width 6, row 2 begins
  // at value 12 but at byte 16 of the image.
  for (int y = 0; y < image.height(); ++y)
    std::copy_n(pixels.begin() + std::ptrdiff_t(y) * image.width(), image.width(), image.scanLine(y));
  return image;
}

QImage DrawSheet(const std::string& title, const std::vector<std::uint8_t>& kit, int zoom) {
  QFont font;
  font.setPixelSize(SheetFontPixels);
  QFont bold = font;
  bold.setBold(true);
  // The layout is measured with the same fonts that paint it below, so that widths and baselines
  // agree.
  const QFontMetrics metrics(font), boldMetrics(bold);
  const SheetLayout layout =
      LayOutSheet(title, zoom, {metrics.ascent(), metrics.descent(), metrics.height(), [&](const std::string& text, bool b) {
                                  return (b ? boldMetrics : metrics).horizontalAdvance(QString::fromStdString(text));
                                }});

  QImage sheet(layout.Width, layout.Height, QImage::Format_RGB32);
  sheet.fill(Colour(SheetBackground));
  QPainter painter(&sheet);
  for (const SheetText& text : layout.Texts) {
    painter.setPen(Colour(text.Colour));
    painter.setFont(text.Bold ? bold : font);
    painter.drawText(text.Left, text.Baseline, QString::fromStdString(text.Text));
  }
  painter.setPen(QPen(Colour(SheetFrame), SheetFrameWidth));
  for (const SheetImage& image : layout.Images) {
    const QRect place(image.Place.Left, image.Place.Top, image.Place.Width, image.Place.Height);
    painter.drawImage(place, SlotImage(kit, image.Slot));  // nearest: no smoothing is asked for
    // With a pen 1 pixel wide, an image over columns 10 to 109 gets its frame at columns 9 and
    // 110, outside its own pixels.
    painter.drawRect(place.adjusted(-1, -1, 0, 0));
  }
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(kit, palette);
  // Swatches fill rows from the left: with 16 to a row, entry 35 would stand in column 3 of row 2,
  // both counted from 0.
  for (int i = 0; i < PaletteEntries; ++i)
    painter.fillRect(layout.Swatches.Left + i % SheetSwatchesPerRow * SheetSwatchSize,
                     layout.Swatches.Top + i / SheetSwatchesPerRow * SheetSwatchSize, SheetSwatchSize, SheetSwatchSize,
                     QColor(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue));
  // Drawn after the swatches, which would otherwise cover it, and without a brush, so that they
  // show inside it.
  painter.setPen(QPen(Colour(SheetRangeMark), SheetRangeFrameWidth));
  painter.setBrush(Qt::NoBrush);
  const SheetRect& range = layout.RangeFrame;
  painter.drawRect(QRect(range.Left, range.Top, range.Width, range.Height));
  painter.end();
  return sheet;
}

// Empty when the writer fails, since PictureBytes fills bytes on success alone; the reason is
// dropped here.
std::vector<std::uint8_t> PngBytes(const QImage& image) {
  std::vector<std::uint8_t> bytes;
  std::string why;
  PictureBytes(image, "png", bytes, why);
  return bytes;
}

bool PictureBytes(const QImage& image, const std::string& format, std::vector<std::uint8_t>& bytes, std::string& why) {
  QByteArray written;
  QBuffer buffer(&written);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, QByteArray::fromStdString(format));
  if (!writer.write(image)) {
    why = writer.errorString().toStdString();
    return false;
  }
  bytes.assign(written.begin(), written.end());
  return true;
}

std::vector<std::string> WritableFormats() {
  std::vector<std::string> formats;
  for (const QByteArray& format : QImageWriter::supportedImageFormats()) formats.push_back(format.toLower().toStdString());
  return formats;
}

}  // namespace kitgui
