// velmora-kit export: pictures into kit files, as the window puts them.

#include <algorithm>
#include <string>

#include "velmora-kit/Commands.h"
#include "velmora-kit/FileNames.h"
#include "velmora-kit/KitBatch.h"
#include "velmora-kit/KitWriting.h"
#include "velmora-kit/Watch.h"

namespace kitcli {

namespace {

// These words and the choices in the option table below are spelled separately and have to stay
// the same. merge has no constant because RunExport does nothing for it.
const QString KitPalette = "kit";
const QString ReduceQuantise = "quantise";
const QString ScaleSmooth = "smooth";
const QString ScaleNearest = "nearest";

// Fills one ExportOptions from the parser and hands it, with the list of kits, to WatchAndExport
// or ExportKits. A usage error returns before either of them is called, so wrong options leave the
// kits untouched.
int RunExport(const Command& command, const QCommandLineParser& parser, Console& console) {
  ExportOptions request;
  // The names serve as option names here, and their position t is also the index into Pictures and
  // the argument of KitImageType below, so the order of KitImageChoices() decides which picture
  // belongs to which image.
  const std::vector<std::string> images = KitImageChoices();
  for (std::size_t t = 0; t < images.size(); ++t)
    if (parser.isSet(QString::fromStdString(images[t])))
      request.Steps.Pictures[t] = FileBytes(parser.value(QString::fromStdString(images[t])));
  // No value at all ends the command as a usage error, while an empty one goes on exactly as the
  // word kit does and leaves OwnPalette as it was made.
  const auto source = Choice(parser, command, "palette", console);
  if (!source) return ExitUsage;
  if (!source->isEmpty() && *source != KitPalette) {
    // With images front, back and sleeve in that order, --palette back gives own = 1. A word
    // missing from images would give images.size() and index past the pictures, so the option's
    // choices other than kit must all be image names.
    const std::size_t own = std::size_t(std::find(images.begin(), images.end(), source->toStdString()) - images.begin());
    // An empty string stands for a picture not given, so --palette back without --back stops here,
    // and so does --back with an empty value.
    if (request.Steps.Pictures[own].empty())
      return UsageError(command, "--palette " + images[own] + " needs --" + images[own], console);
    request.Steps.OwnPalette = KitImageType(own);
  }
  // The right side is a value-initialised array of the same type, so the test holds only when no
  // picture was named. As it follows the palette check, --palette back alone is answered with the
  // missing --back and not with this more general message.
  if (request.Steps.Pictures == decltype(request.Steps.Pictures){})
    return UsageError(command, "give at least one of --front, --back and --sleeve", console);
  const auto kits = KitOperands(parser, command, false, console);
  if (!kits) return ExitUsage;
  const auto reduction = Choice(parser, command, "reduce", console);
  if (!reduction) return ExitUsage;
  // Only quantise changes anything: with merge, or without --reduce, Reduction keeps its initial
  // value.
  if (*reduction == ReduceQuantise) request.Steps.Choices.Reduction = OwnReduction::Quantise;
  request.Steps.Choices.Dither = parser.isSet("dither");
  request.Convert = parser.isSet("convert");
  const auto scale = Choice(parser, command, "scale", console);
  if (!scale) return ExitUsage;
  // Without --scale neither line applies and Scale keeps its initial value. The default cannot be
  // settled here for the whole command, since it differs between a converted picture and an 8-bit
  // BMP.
  if (*scale == ScaleSmooth) request.Scale = Scaling::Smooth;
  if (*scale == ScaleNearest) request.Scale = Scaling::Nearest;
  const auto write = KitWriteOrderOf(parser, command, console);
  if (!write) return ExitUsage;
  request.Write = *write;

  // Both ways of running report through the console, and the exit status is taken from it
  // afterwards, not from what these calls return.
  if (parser.isSet("watch"))
    WatchAndExport(request, *kits, console);
  else
    ExportKits(request, *kits, console);
  return Status(console);
}

}  // namespace

// The table is built on the first call and lives as long as the program, so callers may keep the
// reference. The names RunExport asks the parser for must match the long names here: Qt answers a
// name it does not know with a warning and "not set", so a misspelling builds and the option is
// then ignored.
const Command& ExportCommand() {
  static const Command command = {
      "export",
      "[--front PICTURE] [--back PICTURE] [--sleeve PICTURE] [--palette kit|front|back|sleeve] [--convert] "
      "[--reduce merge|quantise] [--dither] [--scale smooth|nearest] [--dry-run] [--force] [--backup[=simple|numbered]] [--watch] KIT...",
      "put pictures into kit files, as the window does",
      "Does for each KIT what the window does for the same pictures and choices, byte for byte. --palette kit "
      "(the default) matches every picture to the kit's own colours (\"Existing FSH Palette\"). --palette front "
      "(or back, sleeve) exports that picture first with its own colours (\"BMP Palette\", which writes the kit "
      "palette), then the others matched to the kit's colours as they stand after it. --reduce quantise brings a "
      "picture of more than 63 colours down with the quantiser instead of merging near colours, and --dither "
      "diffuses its colours over the ones it gets.\n\n"
      "--scale smooth (the default for a picture --convert converts) makes each of the three sizes of the image "
      "from the picture's true colours with a Lanczos filter, as image editors shrink art, so that thin stripes "
      "and small text keep their weight; then one set of at most 63 colours is chosen for the three together "
      "(with --palette of that picture) or the kit's colours taken, and each size gets them, dithered at its own "
      "size with --dither. --scale nearest makes the picture 8-bit first and drops or repeats its pixels, as the "
      "window does; it is the default for an 8-bit BMP, which --scale smooth then takes by its true colours and "
      "gives new colours.\n\n"
      "Each kit ends either completely written or as it was; a refused kit is left as it was and the others are "
      "still exported. A kit that already holds what the export would write is not written. A PICTURE must be "
      "an 8-bit uncompressed BMP unless --convert is given.\n\n"
      "A picture's own colours recolour the kit's other images too, which keep their pixels: a line on standard "
      "error names those of them, not exported with it, whose pixels use the kit range. With --backup, the kit as "
      "it was is first kept as KIT~ (or KIT.~1~, KIT.~2~, ... with --backup=numbered).",
      {{nullptr, "front", "PICTURE", "the picture for the front", ValueKind::File},
       {nullptr, "back", "PICTURE", "the picture for the back", ValueKind::File},
       {nullptr, "sleeve", "PICTURE", "the picture for the sleeves", ValueKind::File},
       {nullptr, "palette", "SOURCE", "whose colours: kit (the default), front, back or sleeve", ValueKind::Word,
        {"kit", "front", "back", "sleeve"}},
       {nullptr, "convert", nullptr, "turn a picture that is not an 8-bit BMP (PNG, JPEG, ...) into one first"},
       {nullptr, "reduce", "HOW", "how own colours come down to 63: merge (the default) or quantise", ValueKind::Word,
        {"merge", "quantise"}},
       {nullptr, "dither", nullptr, "diffuse each picture's colours over the colours it gets"},
       {nullptr, "scale", "HOW", "how pictures shrink to the kit's sizes: smooth (the default with --convert) or "
        "nearest (the window's)", ValueKind::Word, {"smooth", "nearest"}},
       {nullptr, "dry-run", nullptr, "say what would be written, and write nothing"},
       {nullptr, "force", nullptr, "export into a kit whose directory disagrees with the fixed layout"},
       BackupOption(),
       {nullptr, "watch", nullptr, "export again each time a picture has been saved, until Ctrl+C"}},
      RunExport};
  return command;
}

}  // namespace kitcli
