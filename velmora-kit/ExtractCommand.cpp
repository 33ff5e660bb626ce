// velmora-kit extract: a kit's images as pictures of their own.

#include <QDir>

#include <string>
#include <vector>

#include "kit/FshDirectory.h"
#include "kit/SlotPicture.h"
#include "velmora-kit/Commands.h"
#include "velmora-kit/EachKit.h"
#include "velmora-kit/FileNames.h"
#include "velmora-kit/GuiModule.h"
#include "velmora-kit/KitReading.h"
#include "velmora-kit/OutputFile.h"

namespace kitcli {

namespace {

// An empty image or level sets no limit, so with both empty all the slots pass, and with front and
// no level the front's slots of all levels do. slot.Type is used as an index into
// KitImageChoices(), so the two must keep the same order.
bool Chosen(const KitSlot& slot, const QString& image, const QString& level) {
  const std::vector<std::string> images = KitImageChoices();
  if (!image.isEmpty() && image.toStdString() != images[std::size_t(slot.Type)]) return false;
  // toInt gives 0 for text that is not a number, which would then pass as level 0, so the words
  // --level allows have to stay numbers.
  return level.isEmpty() || level.toInt() == slot.Level;
}

// Settles the options, the output names and the Gui module before the first kit is read, so that
// none of these can fail with half the kits written. The work for one kit is the function given to
// EachKit.
int RunExtract(const Command& command, const QCommandLineParser& parser, Console& console) {
  const auto formatName = Choice(parser, command, "format", console);
  const auto imageName = Choice(parser, command, "image", console);
  const auto levelName = Choice(parser, command, "level", console);
  if (!formatName || !imageName || !levelName) return ExitUsage;
  const auto kits = KitOperands(parser, command, true, console);
  if (!kits) return ExitUsage;
  const QString dir = parser.isSet("output") ? parser.value("output") : QString(".");
  const bool toOutput = IsStandardOutput(dir);
  // Image and level together pick a single slot. With one of them left out several pictures would
  // run into each other on standard output, where nothing parts them.
  if (toOutput && (imageName->isEmpty() || levelName->isEmpty()))
    return UsageError(command, "-o - writes one picture: choose it with --image and --level", console);
  if (toOutput && kits->size() > 1) return UsageError(command, "-o - writes the picture of one kit", console);
  // The names stand in the order of the kits, which the lookup by position below relies on.
  // EachKit passes only a kit's name, so its position is found again with indexOf.
  const auto folders = NamesAfterKits(*kits, command, console);
  if (!folders) return ExitUsage;
  // Set before any kit is worked on, because standard output then carries the picture's bytes.
  console.dataOnOut = toOutput;
  const bool png = *formatName == "png";
  const GuiServices* gui = nullptr;
  std::string why;
  // Loaded once and only for PNG: a BMP needs no Gui module, and a module that cannot be loaded is
  // reported once instead of for each kit. Past this point gui is not null whenever png is true.
  if (png && !(gui = Gui(why))) {
    Fail(console, ProgramName, OutcomeText(Because(OutcomeKind::Failed, Problem::PngNotWritten, SystemFailed(why))));
    return Status(console);
  }

  EachKit(*kits, {"extracted", "extracted"}, console, [&](const QString& name) {
    KitFile kit;
    if (!ReadKitToLookAt(name, kit, console)) return false;
    // One kit goes into the folder itself; several each into a folder named after it.
    const QString folder = kits->size() == 1 ? dir : QDir(dir).filePath(folders->at(kits->indexOf(name)));
    // Skipped for standard output, where dir is "-" and no folder.
    if (!toOutput && !MakeOutputFolder(folder, console)) return false;
    bool done = true;
    for (const KitSlot& slot : KitLayout) {
      if (!Chosen(slot, *imageName, *levelName)) continue;
      const std::vector<std::uint8_t> picture = png ? gui->SlotPng(kit.Bytes, slot) : SlotBmp(kit.Bytes, slot);
      const QString file = toOutput ? dir : QDir(folder).filePath(ArgumentText(KitSlotName(slot)) + (png ? ".png" : ".bmp"));
      // A picture that cannot be written does not end the kit's work: the remaining slots are
      // still tried, but the kit counts as not done.
      if (!WriteOutputFile(file, picture, parser.isSet("force"), console)) {
        done = false;
        continue;
      }
      if (!toOutput) Say(console, FileBytes(file));
    }
    return done;
  });
  return Status(console);
}

}  // namespace

// The choices of --image come from KitImageChoices(), the same list Chosen compares with, so the
// two cannot drift apart. The levels are written out here and must match the Level values in
// KitLayout.
const Command& ExtractCommand() {
  static const Command command = {
      "extract", "[--format bmp|png] [--image front|back|sleeve] [--level 0|1|2] [-o DIR] [--force] KIT...",
      "take a kit's images out as BMP or PNG pictures",
      "Writes the kit's nine images (or those --image and --level choose) into DIR, the current folder by "
      "default, as front-100x100.bmp, front-50x50.bmp, ... sleeve-16x12.bmp. Each is an 8-bit picture whose "
      "colour table is the kit's whole palette and whose pixel values are the image's bytes; a BMP loads in the "
      "window as it stands, a PNG is an indexed PNG.\n\n"
      "With several kits, each kit's pictures go into a folder of DIR named after the kit (home for home.fsh). "
      "With -o -, the one picture that --image and --level choose goes to standard output. KIT may be - to read "
      "one kit from standard input. An existing file is replaced only with --force.",
      {{nullptr, "format", "FORMAT", "bmp (the default) or png", ValueKind::Word, {"bmp", "png"}},
       {nullptr, "image", "IMAGE", "only this image: front, back or sleeve", ValueKind::Word, KitImageChoices()},
       {nullptr, "level", "LEVEL", "only this level: 0 (full size), 1 or 2", ValueKind::Word, {"0", "1", "2"}},
       {"o", "output", "DIR", "the folder to write into, or - for standard output", ValueKind::Folder},
       {nullptr, "force", nullptr, "replace files of the same names"}},
      RunExtract};
  return command;
}

}  // namespace kitcli
