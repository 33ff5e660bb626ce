#include "kit/ExportSteps.h"

#include <algorithm>

#include "kit/KitWrite.h"

std::vector<ExportStep> ExportSteps(const ExportRequest& request) {
  std::vector<ExportStep> steps;
  if (request.OwnPalette) steps.push_back({*request.OwnPalette, PaletteSource::BmpPalette});
  for (int t = 0; t < int(request.Pictures.size()); ++t)
    if (!request.Pictures[std::size_t(t)].empty() && KitImageType(t) != request.OwnPalette)
      steps.push_back({KitImageType(t), PaletteSource::ExistingFshPalette});
  return steps;
}

std::vector<KitImageType> ImagesRecolouredBy(const ExportRequest& request, const std::vector<std::uint8_t>& kit) {
  std::vector<KitImageType> recoloured;
  if (!request.OwnPalette) return recoloured;
  for (int t = 0; t < int(request.Pictures.size()); ++t) {
    if (!request.Pictures[std::size_t(t)].empty()) continue;
    bool usesRange = false;
    for (const KitSlot& slot : KitSlots(KitImageType(t))) {
      const std::vector<std::uint8_t> pixels = KitSlotBytes(kit, slot);
      usesRange = usesRange || std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v >= KitRangeStart; });
    }
    if (usesRange) recoloured.push_back(KitImageType(t));
  }
  return recoloured;
}

std::string RecolouredText(KitImageType own, const std::vector<KitImageType>& recoloured, bool notMade) {
  std::string images;
  for (std::size_t i = 0; i < recoloured.size(); ++i)
    images += std::string(i == 0 ? "" : i + 1 == recoloured.size() ? " and " : ", ") + "the " +
              std::string(KitImageNames[std::size_t(recoloured[i])]);
  const bool one = recoloured.size() == 1;
  return "the " + std::string(KitImageNames[std::size_t(own)]) + "'s own colours " +
         (notMade ? "would also change" : "also change") + " how " + images + (one ? " looks: its" : " look: their") +
         " pixels use the kit range";
}

PreparedSteps PrepareExportSteps(const ExportRequest& request, std::vector<std::uint8_t>& kit,
                                 const PictureLoader& load) {
  PreparedSteps prepared;
  for (const ExportStep& step : ExportSteps(request)) {
    const std::string& file = request.Pictures[std::size_t(step.Type)];
    prepared.Subject = file;
    if (request.LoadArt) {
      TrueColourArt art;
      std::optional<Outcome> loaded;
      prepared.Result = Guarded([&] {
        loaded = request.LoadArt(file, art);
        return loaded.value_or(Done());
      });
      if (!prepared.Result) return prepared;
      if (loaded) {
        SmoothExportPlan smooth;
        prepared.Result = Guarded([&] { smooth = PlanSmoothExport(art, step.Type, step.Source, request.Choices, kit); });
        if (!prepared.Result) return prepared;
        for (KitRange& range : smooth.Plan.Writes) prepared.Writes.push_back(std::move(range));
        prepared.Described += (prepared.Described.empty() ? "" : ", ") + DescribePlan(smooth.Plan);
        prepared.Scaled.push_back({file, smooth.Colours});
        continue;
      }
    }
    GBitmap image;
    TBitmap preview;
    prepared.Result = Guarded([&] { return load(file, step.Source, image, preview); });
    if (!prepared.Result) return prepared;
    KitExportJob job{image, preview, {step.Source, step.Type, request.Choices}, {}, {}, {}, false};
    KitExportPlan plan;
    prepared.Result = Guarded([&] { plan = PrepareKitExport(job, kit); });
    if (!prepared.Result) return prepared;
    for (KitRange& range : plan.Writes) prepared.Writes.push_back(std::move(range));
    prepared.Described += (prepared.Described.empty() ? "" : ", ") + DescribePlan(plan);
  }
  prepared.Subject.clear();
  return prepared;
}

KitExportReport ExportIntoKit(const std::string& name, const KitExportOrder& order, const PictureLoader& load) {
  KitExportReport report;
  report.Subject = name;
  const KitWriteReport written = WriteIntoKit(
      name, order.Write,
      [&](const KitFile& kit, std::vector<std::uint8_t>& result, std::vector<KitRange>& writes) {
        report.Recoloured = ImagesRecolouredBy(order.Request, kit.Bytes);
        PreparedSteps prepared = PrepareExportSteps(order.Request, result, load);
        if (!prepared.Result) {
          report.PictureRefused = true;
          report.Subject = prepared.Subject;
          return prepared.Result;
        }
        // Colours that stay as they were recolour nothing.
        const auto palette = [](const std::vector<std::uint8_t>& bytes) {
          return std::vector<std::uint8_t>(bytes.begin() + KitPaletteOffset,
                                           bytes.begin() + KitPaletteOffset + KitPaletteBytes);
        };
        if (palette(result) == palette(kit.Bytes)) report.Recoloured.clear();
        report.Described = prepared.Described;
        report.Scaled = prepared.Scaled;
        writes = std::move(prepared.Writes);
        return Done();
      });
  report.Notice = written.Notice;
  report.Misplaced = written.Misplaced;
  report.ChangedBytes = written.ChangedBytes;
  report.Backup = written.BackupName;
  report.Result = written.Result;
  if (written.Misplaced) report.Result = Refused("Not exported: " + written.Result.Reason + ".");
  return report;
}
