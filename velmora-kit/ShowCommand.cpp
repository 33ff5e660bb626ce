// velmora-kit show: a kit's nine images and its palette drawn into one PNG sheet.

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "kit/Sheet.h"
#include "velmora-kit/Commands.h"
#include "velmora-kit/KitReading.h"
#include "velmora-kit/OutputFile.h"
#include "velmora-kit/SlotPicture.h"

namespace kitcli {

namespace {

const CommandHelp Help = {
    "show", "[--zoom N] -o SHEET.png [--force] KIT", "draw a kit's images and palette into one PNG",
    "Draws the kit's nine images, enlarged N times (4 by default), in three rows (front, back,\n"
    "sleeve) by three levels, each with its name and size, and below them the 256 palette\n"
    "entries as swatches with the kit range marked. An existing SHEET is replaced only with\n"
    "--force."};

QColor Colour(const SheetColour& colour) { return QColor(colour.Red, colour.Green, colour.Blue); }

QImage DrawSheet(const std::string& title, const std::vector<std::uint8_t>& kit, int zoom) {
  QFont font;
  font.setPixelSize(SheetFontPixels);
  QFont bold = font;
  bold.setBold(true);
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
    painter.drawRect(place.adjusted(-1, -1, 0, 0));
  }
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(kit, palette);
  for (int i = 0; i < PaletteEntries; ++i)
    painter.fillRect(layout.Swatches.Left + i % SheetSwatchesPerRow * SheetSwatchSize,
                     layout.Swatches.Top + i / SheetSwatchesPerRow * SheetSwatchSize, SheetSwatchSize, SheetSwatchSize,
                     QColor(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue));
  painter.setPen(QPen(Colour(SheetRangeMark), SheetRangeFrameWidth));
  painter.setBrush(Qt::NoBrush);
  const SheetRect& range = layout.RangeFrame;
  painter.drawRect(QRect(range.Left, range.Top, range.Width, range.Height));
  painter.end();
  return sheet;
}

}  // namespace

int RunShow(const QStringList& arguments, Console& console) {
  const QCommandLineOption zoom("zoom", "enlarge each image N times (1 to 16; 4 by default)", "N");
  const QCommandLineOption output(QStringList{"o", "output"}, "the PNG file to write", "SHEET.png");
  const QCommandLineOption force("force", "replace SHEET.png if it exists");
  QCommandLineParser parser;
  if (const auto done = ParseCommand(parser, Help, {zoom, output, force}, arguments, console)) return *done;
  const auto factor = Number(parser, "zoom", SheetDefaultZoom, 1, SheetMaxZoom, Help, console);
  if (!factor) return ExitUsage;
  if (!parser.isSet(output)) return UsageError(Help, "-o SHEET.png is required", console);
  const QStringList kits = parser.positionalArguments().mid(1);
  if (kits.size() != 1) return UsageError(Help, kits.isEmpty() ? "no kit file given" : "give one kit file", console);

  const std::string file = kits.first().toStdString();
  KitFile kit;
  if (!ReadKitToLookAt(file, kit, console)) return Status(console);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(DrawSheet(Printable(QFileInfo(kits.first()).fileName().toStdString()), kit.Bytes, *factor));
  WriteOutputFile(parser.value(output).toStdString(), bytes, parser.isSet(force), console);
  return Status(console);
}

}  // namespace kitcli
