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

#include "image/KitRange.h"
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

constexpr int DefaultZoom = 4, MaxZoom = 16;
constexpr int Margin = 16, Gap = 12, LabelGap = 4;
constexpr int SwatchSize = 18, SwatchesPerRow = 16;
constexpr int FrameWidth = 1, RangeFrameWidth = 2;
const QColor Background(0xf4, 0xf4, 0xf4), Ink(0x20, 0x20, 0x20), Frame(0x90, 0x90, 0x90),
    RangeMark(0xd0, 0x20, 0x20);


QString Label(const KitSlot& slot) {
  return QString("%1, level %2: %3 x %4")
      .arg(QLatin1String(KitImageNames[static_cast<int>(slot.Type)].data()))
      .arg(slot.Level)
      .arg(slot.Width)
      .arg(slot.Height);
}

QImage DrawSheet(const std::string& title, const std::vector<std::uint8_t>& kit, int zoom) {
  QFont font;
  font.setPixelSize(13);
  QFont bold = font;
  bold.setBold(true);
  const QFontMetrics metrics(font);
  const int line = metrics.height();

  // Column widths and row heights from the slots they hold.
  std::array<int, KitLevels> columnWidth{};
  std::array<int, 3> rowHeight{};
  for (const KitSlot& slot : KitLayout) {
    const QString label = Label(slot);
    int& width = columnWidth[std::size_t(slot.Level)];
    width = std::max({width, int(slot.Width) * zoom, metrics.horizontalAdvance(label)});
    int& height = rowHeight[std::size_t(slot.Type)];
    height = std::max(height, int(slot.Height) * zoom + line + LabelGap);
  }
  const int paletteWidth = SwatchesPerRow * SwatchSize;
  const QString rangeLabel = QString("kit range: entries %1 to %2").arg(KitRangeStart).arg(PaletteEntries - 1);
  int gridWidth = Gap * (KitLevels - 1);
  for (const int w : columnWidth) gridWidth += w;
  const int width = 2 * Margin + std::max({gridWidth, paletteWidth + Gap + metrics.horizontalAdvance(rangeLabel),
                                           QFontMetrics(bold).horizontalAdvance(QString::fromStdString(title))});
  int gridHeight = 0;
  for (const int h : rowHeight) gridHeight += h + Gap;
  const int paletteTop = Margin + line + Gap + gridHeight + line + LabelGap;
  const int height = paletteTop + PaletteEntries / SwatchesPerRow * SwatchSize + Margin;

  QImage sheet(width, height, QImage::Format_RGB32);
  sheet.fill(Background);
  QPainter painter(&sheet);
  painter.setPen(Ink);
  painter.setFont(bold);
  painter.drawText(Margin, Margin + metrics.ascent(), QString::fromStdString(title));
  painter.setFont(font);

  int top = Margin + line + Gap;
  for (int row = 0; row < 3; ++row) {
    int left = Margin;
    for (const KitSlot& slot : KitSlots(static_cast<KitImageType>(row))) {
      painter.setPen(Ink);
      painter.drawText(left, top + metrics.ascent(), Label(slot));
      const QRect place(left, top + line + LabelGap, int(slot.Width) * zoom, int(slot.Height) * zoom);
      painter.drawImage(place, SlotImage(kit, slot));  // nearest: no smoothing is asked for
      painter.setPen(QPen(Frame, FrameWidth));
      painter.drawRect(place.adjusted(-1, -1, 0, 0));
      left += columnWidth[std::size_t(slot.Level)] + Gap;
    }
    top += rowHeight[std::size_t(row)] + Gap;
  }

  painter.setPen(Ink);
  painter.drawText(Margin, paletteTop - LabelGap - metrics.descent(), "palette");
  const std::vector<QRgb> colours = KitColours(kit);
  for (int i = 0; i < PaletteEntries; ++i)
    painter.fillRect(Margin + i % SwatchesPerRow * SwatchSize, paletteTop + i / SwatchesPerRow * SwatchSize,
                     SwatchSize, SwatchSize, QColor(colours[std::size_t(i)]));
  const int rangeTop = paletteTop + KitRangeStart / SwatchesPerRow * SwatchSize;
  painter.setPen(QPen(RangeMark, RangeFrameWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(Margin, rangeTop, paletteWidth, KitRangeEntries / SwatchesPerRow * SwatchSize));
  painter.drawText(Margin + paletteWidth + Gap, rangeTop + metrics.ascent(), rangeLabel);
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
  const auto factor = Number(parser, "zoom", DefaultZoom, 1, MaxZoom, Help, console);
  if (!factor) return ExitUsage;
  if (!parser.isSet(output)) return UsageError(Help, "-o SHEET.png is required", console);
  const QStringList kits = parser.positionalArguments().mid(1);
  if (kits.size() != 1) return UsageError(Help, kits.isEmpty() ? "no kit file given" : "give one kit file", console);

  const std::string file = kits.first().toStdString();
  std::vector<std::uint8_t> kit;
  if (!ReadKitToLookAt(file, kit, console)) return Status(console);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(DrawSheet(Printable(QFileInfo(kits.first()).fileName().toStdString()), kit, *factor));
  WriteOutputFile(parser.value(output).toStdString(), bytes, parser.isSet(force), console);
  return Status(console);
}

}  // namespace kitcli
