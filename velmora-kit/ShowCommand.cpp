// velmora-kit show: a kit's nine images and its palette drawn into one sheet.

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/Sheet.h"
#include "velmora-kit/Commands.h"
#include "velmora-kit/EachKit.h"
#include "velmora-kit/FileNames.h"
#include "velmora-kit/GuiModule.h"
#include "velmora-kit/KitReading.h"
#include "velmora-kit/OutputFile.h"
#include "velmora-kit/Printable.h"

namespace kitcli {

namespace {

const std::string SheetFormat = "png";  // on standard output and into a folder

// Settles everything about the command line before it draws: zoom, target, kits and output names
// first, then the Gui module, then the format. A usage error therefore leaves no folder or file
// behind.
int RunShow(const Command& command, const QCommandLineParser& parser, Console& console) {
  const auto factor = Number(parser, command, "zoom", SheetDefaultZoom, 1, SheetMaxZoom, console);
  if (!factor) return ExitUsage;
  if (!parser.isSet("output")) return UsageError(command, "-o SHEET is required", console);
  const auto kits = KitOperands(parser, command, true, console);
  if (!kits) return ExitUsage;
  const QString target = parser.value("output");
  const bool toOutput = IsStandardOutput(target);
  // Only the number of kits makes the target a folder; with one kit it is taken as a file name.
  const bool intoFolder = !toOutput && kits->size() > 1;
  if (toOutput && kits->size() > 1) return UsageError(command, "-o - writes the sheet of one kit", console);
  const auto names = NamesAfterKits(*kits, command, console);
  if (!names) return ExitUsage;

  std::string why;
  // Fetched only now, so that the mistakes checked above are reported without needing the module.
  const GuiServices* gui = Gui(why);
  if (!gui) {
    Fail(console, ProgramName, OutcomeText(Because(OutcomeKind::Failed, Problem::SheetNotDrawn, SystemFailed(why))));
    return Status(console);
  }
  std::string format = SheetFormat;
  if (!toOutput && !intoFolder) {
    // The format the name asks for, as Qt's writers know them.
    format = QFileInfo(target).suffix().toLower().toStdString();
    const std::vector<std::string> formats = gui->SheetFormats();
    if (std::find(formats.begin(), formats.end(), format) == formats.end()) {
      // Joins the formats for the message: bmp and png become ".bmp, .png".
      std::string known;
      for (const std::string& f : formats) known += (known.empty() ? "." : ", .") + f;
      return UsageError(command, "cannot tell the picture format of '" + FileBytes(target) + "': name it " + known,
                        console);
    }
  }
  // Set before any kit is read, as standard output is then to carry the picture's bytes.
  console.dataOnOut = toOutput;
  // Made once, ahead of the loop, so that a folder that cannot be made ends the command before any
  // kit is read.
  if (intoFolder && !MakeOutputFolder(target, console)) return Status(console);

  // Runs for one kit at a time and answers whether its sheet was written. Each failing step
  // returns false, so a later step can count on the earlier ones.
  EachKit(*kits, {"drawn", "drawn"}, console, [&](const QString& name) {
    KitFile kit;
    if (!ReadKitToLookAt(name, kit, console)) return false;
    // The sheet is titled with the last part of the path, so kits/home.fsh gives home.fsh.
    // Printable works on the name's own bytes, which need not be valid UTF-8.
    const std::string title =
        Printable(name == "-" ? KitShown(name) : std::filesystem::path(FileBytes(name)).filename().string());
    std::vector<std::uint8_t> picture;
    if (!gui->SheetPicture(title, kit.Bytes, *factor, format, picture, why)) {
      Fail(console, KitShown(name), OutcomeText(Because(OutcomeKind::Failed, Problem::SheetNotDrawn, SystemFailed(why))));
      return false;
    }
    // names runs parallel to kits, so the kit's position finds its output name: home.fsh becomes
    // home.png inside the folder.
    const QString file =
        intoFolder ? QDir(target).filePath(names->at(kits->indexOf(name)) + "." + QString::fromStdString(format)) : target;
    // The sheet is complete in memory by now, so a kit that cannot be read or drawn does not touch
    // an existing file.
    if (!WriteOutputFile(file, picture, parser.isSet("force"), console)) return false;
    // The path is said only for a folder, where the program chose the file's name itself.
    if (intoFolder) Say(console, FileBytes(file));
    return true;
  });
  return Status(console);
}

}  // namespace

// Built at the first call and kept until the program ends, as the command table stores its
// address.
const Command& ShowCommand() {
  static const Command command = {
      "show", "[--zoom N] -o SHEET|DIR [--force] KIT...", "draw a kit's images and palette into one picture",
      "Draws the kit's nine images, enlarged N times (4 by default), in three rows (front, back, sleeve) by three "
      "levels, each with its name and size, and below them the 256 palette entries as swatches with the kit "
      "range marked. The sheet is written in the format its name asks for (.png, .jpg, .bmp, ...: whatever Qt "
      "writes); -o - writes a PNG to standard output.\n\n"
      "With several kits, -o names a folder, and each kit's sheet is written into it as a PNG named after the "
      "kit (home.png for home.fsh). KIT may be - to read one kit from standard input. An existing file is "
      "replaced only with --force.",
      {{nullptr, "zoom", "N", "enlarge each image N times (1 to 16; 4 by default)", ValueKind::Number},
       {"o", "output", "SHEET", "the picture to write (SHEET.png, SHEET.jpg, ...), the folder for several kits, or "
                                "- for standard output", ValueKind::File},
       {nullptr, "force", nullptr, "replace a file of the same name"}},
      RunShow};
  return command;
}

}  // namespace kitcli
