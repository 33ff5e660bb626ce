// velmora-kit palette: a kit's 256 colours as a palette file that image editors load.

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "kit/PaletteFiles.h"
#include "velmora-kit/Commands.h"
#include "velmora-kit/EachKit.h"
#include "velmora-kit/FileNames.h"
#include "velmora-kit/KitReading.h"
#include "velmora-kit/OutputFile.h"
#include "velmora-kit/Printable.h"

namespace kitcli {

namespace {

const QString Gimp = "gpl", Jasc = "pal";

int RunPalette(const Command& command, const QCommandLineParser& parser, Console& console) {
  const auto chosen = Choice(parser, command, "format", console);
  if (!chosen) return ExitUsage;
  const auto kits = KitOperands(parser, command, true, console);
  if (!kits) return ExitUsage;
  const QString target = parser.value("output");
  const bool toFile = parser.isSet("output") && !IsStandardOutput(target);
  const bool intoFolder = toFile && kits->size() > 1;
  QString format = chosen->isEmpty() ? Gimp : *chosen;
  if (toFile && !intoFolder) {
    const QString suffix = QFileInfo(target).suffix().toLower();
    if (suffix != Gimp && suffix != Jasc)
      return UsageError(command, "cannot tell the palette format of '" + FileBytes(target) +
                                  "': name it .gpl (GIMP) or .pal (JASC)",
                        console);
    if (!chosen->isEmpty() && suffix != *chosen)
      return UsageError(command, "--format " + chosen->toStdString() + " and the name '" + FileBytes(target) +
                                  "' disagree",
                        console);
    format = suffix;
  }
  const auto names = NamesAfterKits(*kits, command, console);
  if (!names) return ExitUsage;
  if (!toFile) console.dataOnOut = true;
  if (intoFolder && !MakeOutputFolder(target, console)) return Status(console);

  EachKit(*kits, {"written", "Not written: the command was stopped."}, console, [&](const QString& name) {
    KitFile kit;
    if (!ReadKitToLookAt(name, kit, console)) return false;
    const std::string kitName =
        Printable(name == "-" ? KitShown(name) : std::filesystem::path(FileBytes(name)).stem().string());
    RGBQUAD palette[PaletteEntries];
    CopyKitPalette(kit.Bytes, palette);
    const std::string text = format == Jasc ? JascPaletteText(kitName, palette) : GimpPaletteText(kitName, palette);
    const QString file = !toFile    ? QString("-")
                         : intoFolder ? QDir(target).filePath(names->at(kits->indexOf(name)) + "." + format)
                                      : target;
    if (!WriteOutputFile(file, {text.begin(), text.end()}, parser.isSet("force"), console)) return false;
    if (intoFolder) Say(console, FileBytes(file));
    return true;
  });
  return Status(console);
}

}  // namespace

const Command& PaletteCommand() {
  static const Command command = {
      "palette", "[--format gpl|pal] [-o FILE|DIR] [--force] KIT...",
      "write a kit's 256 colours as a GIMP or JASC palette",
      "Writes the kit's 256 colours as a palette file: GIMP (.gpl) or JASC (.pal), chosen by FILE's extension "
      "or by --format; without -o, or with -o -, on standard output (GIMP unless --format pal). Entries 192 to "
      "255, the kit range, are named as such in a GIMP palette; a JASC palette holds the 256 colours and "
      "nothing else.\n\n"
      "With several kits, -o names a folder, and each kit's palette is written into it named after the kit "
      "(home.gpl for home.fsh); without -o the palettes follow one another on standard output. KIT may be - to "
      "read one kit from standard input. An existing file is replaced only with --force.",
      {{nullptr, "format", "FORMAT", "gpl (GIMP, the default) or pal (JASC)", ValueKind::Word, {"gpl", "pal"}},
       {"o", "output", "FILE", "the palette file (NAME.gpl or NAME.pal), the folder for several kits, or - for "
                               "standard output", ValueKind::File},
       {nullptr, "force", nullptr, "replace a file of the same name"}},
      RunPalette};
  return command;
}

}  // namespace kitcli
