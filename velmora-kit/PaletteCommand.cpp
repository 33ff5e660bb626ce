// velmora-kit palette: a kit's 256 colours as a palette file that image editors load.

#include <QFileInfo>

#include <string>
#include <vector>

#include "kit/PaletteFiles.h"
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
  KitFile kit;
  if (!ReadKitToLookAt(file, kit, console)) return Status(console);
  const std::string kitName = Printable(QFileInfo(kits.first()).completeBaseName().toStdString());
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(kit.Bytes, palette);
  const std::string text = suffix == "pal" ? JascPaletteText(kitName, palette) : GimpPaletteText(kitName, palette);
  if (!parser.isSet(output)) {
    console.out << text;
    return Status(console);
  }
  WriteOutputFile(target.toStdString(), QByteArray::fromStdString(text), parser.isSet(force), console);
  return Status(console);
}

}  // namespace kitcli
