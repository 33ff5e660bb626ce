#include "velmora-kit/KitBatch.h"

#include <QFile>
#include <QTemporaryFile>

#include <new>
#include <vector>

#include "image/ConvertToEightBit.h"
#include "image/GBitmap.h"
#include "kit/FshDirectory.h"
#include "kit/ExportSteps.h"
#include "kit/KitCommit.h"
#include "kit/KitFile.h"
#include "kit/KitExport.h"
#include "kit/LoadPicture.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "velmora-kit/GuiModule.h"
#include "velmora-kit/StopSignals.h"

namespace kitcli {

namespace {

// Whether the file is a BMP whose header gives 8 bits and no compression: the only pictures
// the window exports, which --convert leaves as they are.
bool IsEightBitUncompressedBmpFile(const std::string& file) {
  QFile in(QString::fromStdString(file));
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = in.read(qint64(BmpHeadBytes));
  const BmpHeaders headers =
      ReadBmpHeaders(reinterpret_cast<const std::uint8_t*>(head.constData()), std::size_t(head.size()));
  return headers.Signature && headers.Info.biBitCount == 8 && headers.Info.biCompression == BI_RGB;
}

// Loads afresh, as a new load in the window would, converting first when asked. Not done
// when it cannot be exported; what the load says goes to standard error about file. A
// picture whose own colours the export uses converts to at most 63 colours, so the
// reduction finds nothing to merge.
Outcome Load(const std::string& file, bool convert, bool ownColours, bool dithered, GBitmap& image, TBitmap& preview,
             Console& console) {
  QTemporaryFile converted;
  std::string path = file;
  if (convert && !IsEightBitUncompressedBmpFile(file)) {
    std::string why;
    const GuiServices* gui = Gui(why);
    std::vector<std::uint8_t> bmp;
    // A picture of its own colours is dithered as it converts, since after that it holds only
    // its palette's colours; one matched to the kit's is dithered by the export's step.
    const bool dither = ownColours && dithered;
    if (!gui || !gui->ConvertPicture(file, ownColours ? OwnPaletteColours : PaletteEntries, dither, bmp, why)) {
      Fail(console, file, gui ? why : "Cannot convert " + file + ": " + why + ".");
      return Refused({});
    }
    if (!converted.open() || converted.write(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size())) !=
                                 qsizetype(bmp.size()) || !converted.flush()) {
      Fail(console, file, "Cannot convert " + file + ": " + converted.errorString().toStdString() + ".");
      return Refused({});
    }
    converted.close();
    path = converted.fileName().toStdString();
  }
  const Outcome loaded = Guarded([&] { return LoadPicture(image, preview, path, PreviewUse::ForExport); });
  if (!loaded) Fail(console, file, loaded.Reason);
  return loaded;
}

bool ExportKit(const ExportOptions& request, const std::string& name, Console& console) {
  KitFile kit;
  const Outcome opened = OpenKit(name, KitAccess::Export, kit, {KitLockWaitMilliseconds, [&](const std::string& holder) {
                                   console.err << Printable(name) << ": waiting for "
                                               << (holder.empty() ? std::string("another program") : Printable(holder))
                                               << " to finish with it" << std::endl;
                                 }});
  if (!kit.Notice.empty()) console.err << Printable(kit.Notice) << '\n';
  if (!opened) {
    Fail(console, name, KitRefusalText(name, opened.Reason));
    return false;
  }
  if (const auto misplaced = FirstMisplacedSlot(ReadFshDirectory(kit.Bytes)); misplaced && !request.Force) {
    Fail(console, name, "Not exported: the file's directory does not put " + KitSlotName(*misplaced) +
                            " where the fixed layout expects it (see velmora-kit info); give --force to "
                            "export into it all the same.");
    return false;
  }

  std::vector<std::uint8_t> result = kit.Bytes;
  const PreparedSteps prepared = PrepareExportSteps(
      request.Steps, result,
      [&](const std::string& file, PaletteSource source, GBitmap& image, TBitmap& preview) {
        return Load(file, request.Convert, source == PaletteSource::BmpPalette, request.Steps.Choices.Dither, image,
                    preview, console);
      });
  if (!prepared.Result) {
    // A picture that was refused has said why already; a step that failed says it here.
    if (prepared.Result.Kind == OutcomeKind::Failed && !prepared.Result.Reason.empty() && !console.failed)
      Fail(console, prepared.Subject, prepared.Result.Reason);
    Fail(console, name, "Not exported: " + prepared.Subject + " cannot be used.");
    return false;
  }

  if (request.DryRun) {
    console.out << Printable(name) << ": would write " << prepared.Described << "; " << ChangedBytes(kit.Bytes, result)
                << " bytes of the file would change" << std::endl;
    return true;
  }
  if (const Outcome written = CommitKitWrites(kit, prepared.Writes, result); !written) {
    Fail(console, name, written.Reason);
    return false;
  }
  console.out << Printable(name) << ": wrote " << prepared.Described << std::endl;
  return true;
}

}  // namespace

bool ExportKits(const ExportOptions& request, const QStringList& kits, Console& console) {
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
