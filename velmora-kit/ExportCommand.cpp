// velmora-kit export: pictures into kit files, as the window puts them.

#include <string>

#include "velmora-kit/Commands.h"
#include "velmora-kit/KitBatch.h"
#include "velmora-kit/StopSignals.h"
#include "velmora-kit/Watch.h"

namespace kitcli {

namespace {

const CommandHelp Help = {
    "export",
    "[--front PICTURE] [--back PICTURE] [--sleeve PICTURE]\n"
    "                          [--palette kit|front|back|sleeve] [--convert] [--reduce merge|quantise] [--dither]\n"
    "                          [--dry-run] [--force] [--watch] KIT...",
    "put pictures into kit files, as the window does",
    "Does for each KIT what the window does for the same pictures and choices, byte for byte.\n"
    "--palette kit (the default) matches every picture to the kit's own colours (\"Existing FSH\n"
    "Palette\"). --palette front (or back, sleeve) exports that picture first with its own\n"
    "colours (\"BMP Palette\", which writes the kit palette), then the others matched to the\n"
    "kit's colours as they stand after it. --reduce quantise brings a picture of more than 63\n"
    "colours down with the quantiser instead of merging near colours, and --dither diffuses\n"
    "its colours over the ones it gets. Each kit ends either completely written or as it was;\n"
    "a refused kit is left as it was and the others are still exported."};

const QString KitPalette = "kit";
const QString ReduceQuantise = "quantise";
const QStringList ReduceChoices = {"merge", ReduceQuantise};

}  // namespace

int RunExport(const QStringList& arguments, Console& console) {
  const QCommandLineOption front("front", "the picture for the front", "PICTURE");
  const QCommandLineOption back("back", "the picture for the back", "PICTURE");
  const QCommandLineOption sleeve("sleeve", "the picture for the sleeves", "PICTURE");
  const QCommandLineOption palette("palette", "whose colours: kit (the default), front, back or sleeve", "SOURCE");
  const QCommandLineOption convert("convert", "turn a picture that is not an 8-bit BMP into one first");
  const QCommandLineOption reduce("reduce", "how own colours come down to 63: merge (the default) or quantise",
                                  "HOW");
  const QCommandLineOption dither("dither", "diffuse each picture's colours over the colours it gets");
  const QCommandLineOption dryRun("dry-run", "say what would be written, and write nothing");
  const QCommandLineOption force("force", "export into a kit whose directory disagrees with the fixed layout");
  const QCommandLineOption watch("watch", "export again each time a picture changes, until Ctrl+C");
  QCommandLineParser parser;
  if (const auto done = ParseCommand(parser, Help, {front, back, sleeve, palette, convert, reduce, dither, dryRun,
                                                    force, watch},
                                     arguments, console))
    return *done;

  ExportOptions request;
  const QStringList images = KitImageChoices();
  for (int t = 0; t < int(images.size()); ++t) {
    if (parser.values(images[t]).size() > 1)
      return UsageError(Help, "--" + images[t].toStdString() + " is given more than once", console);
    if (parser.isSet(images[t])) request.Steps.Pictures[std::size_t(t)] = parser.value(images[t]).toStdString();
  }
  const auto source = Choice(parser, "palette", QStringList{KitPalette} + images, Help, console);
  if (!source) return ExitUsage;
  if (!source->isEmpty() && *source != KitPalette) {
    const int own = int(images.indexOf(*source));
    if (request.Steps.Pictures[std::size_t(own)].empty())
      return UsageError(Help, "--palette " + source->toStdString() + " needs --" + source->toStdString(), console);
    request.Steps.OwnPalette = KitImageType(own);
  }
  if (request.Steps.Pictures == decltype(request.Steps.Pictures){})
    return UsageError(Help, "give at least one of --front, --back and --sleeve", console);
  const QStringList kits = parser.positionalArguments().mid(1);
  if (kits.isEmpty()) return UsageError(Help, "no kit file given", console);
  const auto reduction = Choice(parser, "reduce", ReduceChoices, Help, console);
  if (!reduction) return ExitUsage;
  if (*reduction == ReduceQuantise) request.Steps.Choices.Reduction = OwnReduction::Quantise;
  request.Steps.Choices.Dither = parser.isSet(dither);
  request.Convert = parser.isSet(convert);
  request.DryRun = parser.isSet(dryRun);
  request.Force = parser.isSet(force);

  StopSignals stops;
  if (parser.isSet(watch))
    WatchAndExport(request, kits, console);
  else
    ExportKits(request, kits, console);
  return Status(console);
}

}  // namespace kitcli
