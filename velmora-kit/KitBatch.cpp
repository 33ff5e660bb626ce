#include "velmora-kit/KitBatch.h"

#include <QTemporaryFile>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "image/BmpDecode.h"
#include "image/ConvertPicture.h"
#include "image/ConvertToEightBit.h"
#include "image/PictureDecode.h"
#include "image/GBitmap.h"
#include "kit/ExportPlan.h"
#include "kit/SmoothExport.h"
#include "kit/LoadPicture.h"
#include "platform/FileStream.h"
#include "velmora-kit/EachKit.h"
#include "velmora-kit/HeldOutput.h"
#include "velmora-kit/KitsAtOnce.h"
#include "velmora-kit/FileNames.h"
#include "velmora-kit/GuiModule.h"
#include "velmora-kit/KitWriting.h"

namespace kitcli {

namespace {

constexpr const char* NotEightBitAdvice = " as an 8-bit uncompressed BMP, or give --convert";
constexpr const char* NotBmpAdvice = " is not a BMP picture; give --convert to take it";

// Whether the file is a BMP the window exports as it is, which --convert leaves as it is.
bool IsEightBitUncompressedBmpFile(const std::string& file) {
  TFileStream in(file, TFileMode::fmOpenRead);
  std::uint8_t head[BmpLayoutBytes];
  const std::int64_t got = in.Read(head, std::int64_t(sizeof head));
  return IsEightBitUncompressedBmp({head, std::size_t(std::max<std::int64_t>(0, got))},
                                   std::uint64_t(std::max<std::int64_t>(0, in.Size())));
}

bool BeginsLikeABmp(const std::string& file) {
  TFileStream in(file, TFileMode::fmOpenRead);
  char head[2] = {};
  return in.Read(head, 2) == 2 && head[0] == 'B' && head[1] == 'M';
}

// The window's refusal, then what to do about it on the command line.
void Refusal(const Outcome& refused, const std::string& file, bool convert, Console& console) {
  Fail(console, file, OutcomeText(refused));
  if (convert) return;
  if (refused.Kind == OutcomeKind::NotEightBit)
    Hint(console, "save " + file + NotEightBitAdvice);
  else if (refused.Code == Problem::InvalidBitmap && !BeginsLikeABmp(file))
    Hint(console, file + NotBmpAdvice);
}

// The picture turned into an 8-bit BMP of at most maxColours colours in converted, dithered
// when asked; false after saying why.
bool Convert(const std::string& file, int maxColours, bool dither, QTemporaryFile& converted, HeldConsole& held) {
  Console& console = held.Lines;
  std::vector<std::uint8_t> picture, bmp;
  if (const Outcome read = ReadWholeFile(file, picture, MaxBitmapBytes); !read) {
    Fail(console, file, OutcomeText(NotLoaded(file, read)));
    return false;
  }
  std::string why;
  int colours = 0;
  // The engine decodes the kinds it reads, as the page does; Qt any other.
  DecodedPicture decoded;
  Outcome refused;
  const PictureDecoded engine = DecodePicture(std::move(picture), file, decoded, refused);
  if (engine == PictureDecoded::Refused) {
    Fail(console, file, OutcomeText(refused));
    return false;
  }
  if (engine == PictureDecoded::Decoded) {
    bmp = ConvertedBmpFile(std::move(decoded), maxColours, dither, colours);
  } else {
    const GuiServices* gui = Gui(why);
    if (!gui) {
      Fail(console, file, OutcomeText(NotConverted(file, SystemFailed(why))));
      return false;
    }
    if (!gui->ConvertPicture(picture, file, maxColours, dither, bmp, colours, why)) {
      Fail(console, file, why);
      return false;
    }
  }
  if (!converted.open() || converted.write(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size())) !=
                               qsizetype(bmp.size()) || !converted.flush()) {
    Fail(console, file, OutcomeText(NotConverted(file, SystemFailed(converted.errorString().toStdString()))));
    return false;
  }
  converted.close();
  SayOnce(held, file, [&](Console& once) {
    Say(once, file + ": converted to 8-bit, " + std::to_string(colours) + (colours == 1 ? " colour" : " colours"));
  });
  return true;
}

// Loads afresh, as a new load in the window would, converting first when asked. Not done
// when it cannot be exported; what the load says goes to standard error about file. A
// picture whose own colours the export uses converts to at most 63 colours, so the
// reduction finds nothing to merge; it is dithered as it converts, since after that it holds
// only its palette's colours (one matched to the kit's is dithered by the export's step).
Outcome Load(const std::string& file, bool convert, bool ownColours, bool dithered, GBitmap& image,
             HeldConsole& held) {
  Console& console = held.Lines;
  // The header's check and the conversion read the file through the engine's stream, which
  // never waits on a FIFO or a device and takes only a regular file; Qt's reader sees bytes.
  QTemporaryFile converted;
  std::string path = file;
  if (convert && !IsEightBitUncompressedBmpFile(file)) {
    if (!Convert(file, ownColours ? OwnPaletteColours : PaletteEntries, ownColours && dithered, converted, held))
      return Refused({});
    path = converted.fileName().toStdString();
  }
  const Outcome loaded = Guarded([&] { return LoadPicture(image, path); });
  if (!loaded)
    Refusal(loaded, file, convert, console);
  else
    Note(console, file, "loaded, " + std::to_string(image.InfoHeader.biWidth) + " x " +
                            std::to_string(std::abs(image.InfoHeader.biHeight)) + ", 8-bit");
  return loaded;
}

// Whether the picture is scaled smoothly from its true colours rather than as the window
// scales it.
bool ScalesSmoothly(const ExportOptions& request, const std::string& file) {
  const bool eightBit = IsEightBitUncompressedBmpFile(file);
  if (request.Scale == Scaling::Nearest) return false;
  if (request.Scale == Scaling::Smooth) return request.Convert || eightBit;
  return request.Convert && !eightBit;
}

// The true colours of a picture the export scales smoothly, decoded as the conversion
// decodes it; nothing for one it does not.
std::optional<Outcome> LoadArt(const ExportOptions& request, const std::string& file, TrueColourArt& art,
                               Console& console) {
  if (!ScalesSmoothly(request, file)) return std::nullopt;
  std::vector<std::uint8_t> picture;
  if (const Outcome read = ReadWholeFile(file, picture, MaxBitmapBytes); !read) {
    Fail(console, file, OutcomeText(NotLoaded(file, read)));
    return Refused({});
  }
  std::string why;
  DecodedPicture decoded;
  Outcome refused;
  const PictureDecoded engine = DecodePicture(std::move(picture), file, decoded, refused);
  if (engine == PictureDecoded::Refused) {
    Fail(console, file, OutcomeText(refused));
    return Refused({});
  }
  if (engine == PictureDecoded::Decoded) {
    art = ArtOfDecoded(std::move(decoded));
  } else {
    const GuiServices* gui = Gui(why);
    if (!gui) {
      Fail(console, file, OutcomeText(NotConverted(file, SystemFailed(why))));
      return Refused({});
    }
    if (!gui->DecodeTrueColour(picture, file, art, why)) {
      Fail(console, file, why);
      return Refused({});
    }
  }
  Note(console, file, "loaded, " + std::to_string(art.Width) + " x " + std::to_string(art.Height) +
                          ", scaled smoothly to each level");
  return Done();
}

// What a step's load said, said again by each kit that comes to the step.
struct StepSaid {
  explicit StepSaid(const Console& console) : Held(console) {}
  HeldConsole Held;
  bool Refused = false;  // the load said why the picture cannot be used
};
using StepsSaid = std::vector<std::unique_ptr<StepSaid>>;

bool ExportKit(const ExportOptions& request, const std::string& name, PicturePlan& pictures, const StepsSaid& said,
               HeldConsole& held) {
  Console& console = held.Lines;
  const KitWriteOrder order = OrderFor(name, request.Write, console);
  // A picture that was refused said why as it was loaded; the load noted what it took.
  bool pictureSaid = false;
  const StepReached reached = [&](std::size_t step) {
    HoldAgain(said[step]->Held.Sink.Pieces, held);
    pictureSaid = pictureSaid || said[step]->Refused;
    console.failed = console.failed || said[step]->Held.Lines.failed;
  };
  const ExportReport report =
      CommitExport(name, order, [&](const KitFile& kit) { return PlanKitExport(kit.Bytes, pictures, reached); });
  const ExportPlan& plan = report.Plan;
  for (const ScaledPicture& scaled : plan.Scaled)
    SayOnce(held, scaled.Picture, [&](Console& once) {
      Say(once, scaled.Picture + ": converted to 8-bit, " + std::to_string(scaled.Colours) +
                    (scaled.Colours == 1 ? " colour" : " colours"));
    });
  if (plan.PictureRefused) {
    if (!report.Notice.empty()) Tell(console, report.Notice);
    // A step that failed on a picture that loaded says it here.
    if (!pictureSaid && !OutcomeText(report.Result).empty()) Fail(console, report.Subject, OutcomeText(report.Result));
    Fail(console, name, OutcomeText(Refused(Problem::NotExportedUnusable, {report.Subject})));
    return false;
  }
  const KitWriteReport written{report.Result, report.Opened, report.Misplaced, report.Notice, plan.ChangedBytes,
                               report.BackupName};
  if (!SayKitWrite(name, written, plan.Described, order.DryRun, {"Not exported", "export"}, console)) return false;
  // The other images keep their pixels, which now show other colours.
  if (!plan.Recoloured.empty())
    Tell(console, name + ": " + RecolouredText(*plan.OwnPalette, plan.Recoloured, order.DryRun));
  return true;
}

}  // namespace

bool ExportKits(const ExportOptions& request, const QStringList& kits, Console& console) {
  // The pictures are loaded once for all the kits, each step's in turn as the first kit to
  // need it comes to it, and never two at once: loading is the step being loaded.
  StepsSaid said;
  for (std::size_t s = 0; s < ExportSteps(request.Steps).size(); ++s) said.push_back(std::make_unique<StepSaid>(console));
  std::size_t loading = 0;
  ExportRequest steps = request.Steps;
  steps.LoadArt = [&](const std::string& file, TrueColourArt& art) {
    StepSaid& step = *said[loading++];
    std::optional<Outcome> loaded = LoadArt(request, file, art, step.Held.Lines);
    step.Refused = loaded && !*loaded;
    return loaded;
  };
  const PictureLoader load = [&](const std::string& file, PaletteSource source, GBitmap& image) {
    StepSaid& step = *said[loading - 1];
    const Outcome loaded = Load(file, request.Convert, source == PaletteSource::BmpPalette,
                                request.Steps.Choices.Dither, image, step.Held);
    step.Refused = !loaded;
    return loaded;
  };
  PicturePlan pictures = PlanPictures(steps, load, kits.size() > 1);
  return EachKitAtOnce(kits,
                       {request.Write.DryRun ? "checked (nothing written)" : "exported",
                        "exported"},
                       console, [&](const QString& kit, HeldConsole& held) {
                         return ExportKit(request, FileBytes(kit), pictures, said, held);
                       });
}

}  // namespace kitcli
