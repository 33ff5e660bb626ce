// velmora-kit palette: a kit's 256 colours as a palette file that image editors load.

#include <QFileInfo>

#include <sstream>
#include <string>
#include <vector>

#include "image/KitRange.h"
#include "velmora-kit/Commands.h"
#include "velmora-kit/KitReading.h"
#include "velmora-kit/OutputFile.h"

namespace kitcli {

namespace {

const CommandHelp Help = {
    "palette", "[-o FILE] [--force] KIT", "write a kit's colours as a GIMP or JASC palette",
    "Writes the kit's 256 colours as a palette file: GIMP (.gpl) or JASC (.pal), chosen by\n"
    "FILE's extension; without -o, a GIMP palette on standard output. Entries 192 to 255, the\n"
    "kit range, are named as such. An existing FILE is replaced only with --force."};

constexpr int GimpColumns = 16;

bool InKitRange(int entry) { return entry >= KitRangeStart; }

std::string GimpPalette(const std::string& kitName, const std::vector<QRgb>& colours) {
  std::ostringstream out;
  out << "GIMP Palette\nName: " << kitName << "\nColumns: " << GimpColumns << "\n";
  out << "# The 256 colours of " << kitName << ", written by velmora-kit.\n";
  out << "# Entries " << KitRangeStart << " to " << PaletteEntries - 1
      << " are the kit range: the kit's own colours.\n";
  for (int i = 0; i < PaletteEntries; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%3d %3d %3d\t%s %d\n", qRed(colours[i]), qGreen(colours[i]),
                  qBlue(colours[i]), InKitRange(i) ? "kit range" : "entry", i);
    out << line;
  }
  return out.str();
}

// A JASC file has no place for comments: the note follows the 256 colours, where readers
// stop reading.
std::string JascPalette(const std::string& kitName, const std::vector<QRgb>& colours) {
  std::ostringstream out;
  out << "JASC-PAL\r\n0100\r\n" << PaletteEntries << "\r\n";
  for (const QRgb colour : colours) out << qRed(colour) << ' ' << qGreen(colour) << ' ' << qBlue(colour) << "\r\n";
  out << "# The 256 colours of " << kitName << ", written by velmora-kit; entries " << KitRangeStart
      << " to " << PaletteEntries - 1 << " (the last " << KitRangeEntries
      << ") are the kit range: the kit's own colours.\r\n";
  return out.str();
}

}  // namespace

int RunPalette(const QStringList& arguments, Console& console) {
  const QCommandLineOption output(QStringList{"o", "output"}, "the palette file: NAME.gpl or NAME.pal", "FILE");
  const QCommandLineOption force("force", "replace FILE if it exists");
  QCommandLineParser parser;
  if (const auto done = ParseCommand(parser, Help, {output, force}, arguments, console)) return *done;
  const QStringList kits = parser.positionalArguments().mid(1);
  if (kits.size() != 1) return UsageError(Help, kits.isEmpty() ? "no kit file given" : "give one kit file", console);
  const QString target = parser.value(output);
  const QString suffix = QFileInfo(target).suffix().toLower();
  if (parser.isSet(output) && suffix != "gpl" && suffix != "pal")
    return UsageError(Help, "cannot tell the palette format of '" + target.toStdString() +
                                "': name it .gpl (GIMP) or .pal (JASC)",
                      console);

  const std::string file = kits.first().toStdString();
  std::vector<std::uint8_t> kit;
  if (!ReadKitToLookAt(file, kit, console)) return Status(console);
  const std::string kitName = Printable(QFileInfo(kits.first()).completeBaseName().toStdString());
  const std::vector<QRgb> colours = KitColours(kit);
  const std::string text = suffix == "pal" ? JascPalette(kitName, colours) : GimpPalette(kitName, colours);
  if (!parser.isSet(output)) {
    console.out << text;
    return Status(console);
  }
  WriteOutputFile(target.toStdString(), QByteArray::fromStdString(text), parser.isSet(force), console);
  return Status(console);
}

}  // namespace kitcli
