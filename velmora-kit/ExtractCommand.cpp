// velmora-kit extract: a kit's images as pictures of their own.

#include <QDir>

#include <string>
#include <vector>

#include "kit/FshDirectory.h"
#include "kit/SlotPicture.h"
#include "velmora-kit/Commands.h"
#include "velmora-kit/KitReading.h"
#include "velmora-kit/OutputFile.h"
#include "velmora-kit/GuiModule.h"

namespace kitcli {

namespace {

const CommandHelp Help = {
    "extract", "[--format bmp|png] [--image front|back|sleeve] [--level 0|1|2] [-o DIR] [--force] KIT",
    "take a kit's images out as pictures",
    "Writes the kit's nine images (or those --image and --level choose) into DIR, the current\n"
    "folder by default, as front-100x100.bmp, front-50x50.bmp, ... sleeve-16x12.bmp. Each is an\n"
    "8-bit picture whose colour table is the kit's whole palette and whose pixel values are the\n"
    "image's bytes; a BMP loads in the window as it stands, a PNG is an indexed PNG. An existing\n"
    "file is replaced only with --force."};

const QStringList Formats = {"bmp", "png"};
const QStringList Levels = {"0", "1", "2"};

}  // namespace

int RunExtract(const QStringList& arguments, Console& console) {
  const QCommandLineOption format("format", "bmp (the default) or png", "FORMAT");
  const QCommandLineOption image("image", "only this image: front, back or sleeve", "IMAGE");
  const QCommandLineOption level("level", "only this level: 0 (full size), 1 or 2", "LEVEL");
  const QCommandLineOption folder(QStringList{"o", "output"}, "the folder to write into", "DIR");
  const QCommandLineOption force("force", "replace files of the same names");
  QCommandLineParser parser;
  if (const auto done = ParseCommand(parser, Help, {format, image, level, folder, force}, arguments, console))
    return *done;
  const auto formatName = Choice(parser, "format", Formats, Help, console);
  const auto imageName = Choice(parser, "image", KitImageChoices(), Help, console);
  const auto levelName = Choice(parser, "level", Levels, Help, console);
  if (!formatName || !imageName || !levelName) return ExitUsage;
  const QStringList kits = parser.positionalArguments().mid(1);
  if (kits.size() != 1) return UsageError(Help, kits.isEmpty() ? "no kit file given" : "give one kit file", console);

  const std::string file = kits.first().toStdString();
  KitFile opened;
  if (!ReadKitToLookAt(file, opened, console)) return Status(console);
  const std::vector<std::uint8_t>& kit = opened.Bytes;
  const QString dir = parser.isSet(folder) ? parser.value(folder) : QString(".");
  if (!QDir().mkpath(dir)) {
    Fail(console, dir.toStdString(), "Cannot make the folder " + dir.toStdString() + ".");
    return Status(console);
  }
  const bool png = *formatName == "png";
  for (const KitSlot& slot : KitLayout) {
    if (!imageName->isEmpty() && KitImageChoices().indexOf(*imageName) != int(slot.Type)) continue;
    if (!levelName->isEmpty() && levelName->toInt() != slot.Level) continue;
    std::vector<std::uint8_t> picture;
    if (png) {
      std::string why;
      const GuiServices* gui = Gui(why);
      if (!gui) {
        Fail(console, file, "Cannot write PNG pictures: " + why + ".");
        return Status(console);
      }
      picture = gui->SlotPng(kit, slot);
    } else {
      picture = SlotBmp(kit, slot);
    }
    const QByteArray bytes(reinterpret_cast<const char*>(picture.data()), qsizetype(picture.size()));
    const QString name = QString::fromStdString(KitSlotName(slot)) + (png ? ".png" : ".bmp");
    if (WriteOutputFile(QDir(dir).filePath(name).toStdString(), bytes, parser.isSet(force), console))
      console.out << Printable(QDir(dir).filePath(name).toStdString()) << "\n";
  }
  return Status(console);
}

}  // namespace kitcli
