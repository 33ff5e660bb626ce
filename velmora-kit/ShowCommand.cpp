// velmora-kit show: a kit's nine images and its palette drawn into one PNG sheet.

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "kit/Sheet.h"
#include "velmora-kit/Commands.h"
#include "velmora-kit/KitReading.h"
#include "velmora-kit/OutputFile.h"
#include "velmora-kit/GuiModule.h"

namespace kitcli {

namespace {

const CommandHelp Help = {
    "show", "[--zoom N] -o SHEET.png [--force] KIT", "draw a kit's images and palette into one PNG",
    "Draws the kit's nine images, enlarged N times (4 by default), in three rows (front, back,\n"
    "sleeve) by three levels, each with its name and size, and below them the 256 palette\n"
    "entries as swatches with the kit range marked. An existing SHEET is replaced only with\n"
    "--force."};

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
  std::string why;
  const GuiServices* gui = Gui(why);
  if (!gui) {
    Fail(console, file, "Cannot draw the sheet: " + why + ".");
    return Status(console);
  }
  const std::vector<std::uint8_t> png =
      gui->SheetPng(Printable(QFileInfo(kits.first()).fileName().toStdString()), kit.Bytes, *factor);
  WriteOutputFile(parser.value(output).toStdString(), QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size())),
                  parser.isSet(force), console);
  return Status(console);
}

}  // namespace kitcli
