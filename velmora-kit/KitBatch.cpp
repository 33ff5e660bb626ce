#include "velmora-kit/KitBatch.h"

#include <QTemporaryFile>

#include <new>
#include <vector>

#include "image/ConvertToEightBit.h"
#include "image/GBitmap.h"
#include "kit/FshDirectory.h"
#include "kit/KitCommit.h"
#include "kit/KitExport.h"
#include "kit/LoadPicture.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "velmora-kit/ConvertPicture.h"
#include "velmora-kit/StopSignals.h"

namespace kitcli {

namespace {

// A picture loaded as the window loads it: the working image and the preview.
struct Picture {
  GBitmap image;
  TBitmap preview;
};

// Runs work; what it raises is told about file, as the window shows it, and gives false.
template <typename Work>
bool Reported(Console& console, const std::string& file, Work work) {
  try {
    work();
    return true;
  } catch (const Exception& e) {
    Fail(console, file, e.Message());
  } catch (const std::bad_alloc&) {
    Fail(console, file, OutOfMemoryText);
  }
  return false;
}

// Loads afresh, as a new load in the window would. False when it is refused; the reason
// has been reported. A picture whose own colours the export uses converts to at most 63
// colours, so the reduction finds nothing to merge.
bool Load(const std::string& file, bool convert, bool ownColours, Picture& picture, Console& console) {
  QTemporaryFile converted;
  std::string path = file;
  if (convert && !IsEightBitUncompressedBmp(file)) {
    if (!ConvertPicture(file, converted, console, ownColours ? OwnPaletteColours : PaletteEntries)) return false;
    path = converted.fileName().toStdString();
  }
  MessagesAbout messages(console, file);
  if (!Reported(console, file, [&] { LoadPicture(picture.image, picture.preview, path); })) return false;
  if (!picture.image.Pixels && messages.Shown() == 0) Fail(console, file, CannotOpenFileMessage(file));
  return picture.image.Pixels != nullptr;
}

struct Step {
  KitImageType type;
  PaletteSource source;
};

// The picture with its own colours first, then the others with the kit's colours as that
// one leaves them, in the order front, back, sleeve.
std::vector<Step> Steps(const ExportRequest& request) {
  std::vector<Step> steps;
  if (request.OwnPalette) steps.push_back({*request.OwnPalette, PaletteSource::BmpPalette});
  for (int t = 0; t < int(request.Pictures.size()); ++t)
    if (!request.Pictures[std::size_t(t)].empty() && KitImageType(t) != request.OwnPalette)
      steps.push_back({KitImageType(t), PaletteSource::ExistingFshPalette});
  return steps;
}

bool ExportKit(const ExportRequest& request, const std::string& kit, Console& console) {
  std::vector<std::uint8_t> original;
  if (const std::string problem = ReadKitForExport(kit, original); !problem.empty()) {
    Fail(console, kit, KitRefusalText(kit, problem));
    return false;
  }
  if (const auto misplaced = FirstMisplacedSlot(ReadFshDirectory(original)); misplaced && !request.Force) {
    Fail(console, kit, "Not exported: the file's directory does not put " + KitSlotName(*misplaced) +
                           " where the fixed layout expects it (see velmora-kit info); give --force to "
                           "export into it all the same.");
    return false;
  }

  std::vector<std::uint8_t> result = original;
  std::vector<KitImageWrite> writes;
  std::string written;
  for (const Step& step : Steps(request)) {
    const std::string& file = request.Pictures[std::size_t(step.type)];
    Picture picture;
    if (!Load(file, request.Convert, step.source == PaletteSource::BmpPalette, picture, console)) {
      Fail(console, kit, "Not exported: " + file + " cannot be used.");
      return false;
    }
    KitExportJob job{picture.image, picture.preview, [&] { return int(step.source); },
                     [&] { return int(step.type); }, {}, {}};
    KitExportPlan plan;
    if (!Reported(console, file, [&] { plan = PrepareKitExport(job, result); })) return false;
    writes.insert(writes.end(), plan.Writes.begin(), plan.Writes.end());
    written += (written.empty() ? "" : ", ") + DescribePlan(plan);
  }

  if (request.DryRun) {
    console.out << Printable(kit) << ": would write " << written << "; " << ChangedBytes(original, result)
                << " bytes of the file would change" << std::endl;
    return true;
  }
  const KitCommitResult commit = CommitKitWrites(kit, original, writes);
  if (commit.Outcome != KitCommitOutcome::Written) {
    Fail(console, kit, commit.Message);
    return false;
  }
  console.out << Printable(kit) << ": wrote " << written << std::endl;
  return true;
}

}  // namespace

bool ExportKits(const ExportRequest& request, const QStringList& kits, Console& console) {
  bool done = true;
  for (qsizetype i = 0; i < kits.size(); ++i) {
    if (StopSignals::Asked()) {
      for (qsizetype rest = i; rest < kits.size(); ++rest)
        Fail(console, kits[rest].toStdString(), "Not exported: the command was stopped.");
      return false;
    }
    done = ExportKit(request, kits[i].toStdString(), console) && done;
  }
  return done;
}

}  // namespace kitcli
