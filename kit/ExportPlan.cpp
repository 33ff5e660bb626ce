#include "kit/ExportPlan.h"

#include <algorithm>

#include "kit/FshDirectory.h"
#include "kit/KitCommit.h"

namespace {

bool SamePalette(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  const auto from = [](const std::vector<std::uint8_t>& bytes) { return bytes.begin() + KitPaletteOffset; };
  return std::equal(from(a), from(a) + KitPaletteBytes, from(b));
}

// What every plan notes about the kit it was made on.
ExportPlan Begun(const std::vector<std::uint8_t>& kit) {
  ExportPlan plan;
  plan.Kit = kit;
  plan.Misplaced = FirstMisplacedSlot(ReadFshDirectory(kit));
  return plan;
}

void Finished(ExportPlan& plan, const std::vector<std::uint8_t>& kit) {
  // Colours that stay as they were recolour nothing.
  if (SamePalette(plan.Kit, kit)) plan.Recoloured.clear();
  plan.ChangedBytes = ChangedBytes(kit, plan.Kit);
}

}  // namespace

namespace {

// A single export's notes and writes, from the plan of its one image.
ExportPlan OfOneImage(const std::vector<std::uint8_t>& kit, ExportPlan plan, const KitExportPlan& made) {
  plan.Writes = made.Writes;
  plan.Palette = made.Palette;
  plan.Image = made.Image;
  plan.Described = DescribePlan(made);
  if (made.Palette && made.Image) {
    plan.OwnPalette = made.Image;
    std::array<bool, 3> exported{};
    exported[std::size_t(*made.Image)] = true;
    plan.Recoloured = ImagesRecolouredBy(exported, kit);
  }
  Finished(plan, kit);
  return plan;
}

}  // namespace

ExportPlan PlanExport(const std::vector<std::uint8_t>& kit, KitExportJob& job) {
  ExportPlan plan = Begun(kit);
  const KitExportPlan made = PrepareKitExport(job, plan.Kit);
  return OfOneImage(kit, std::move(plan), made);
}

ExportPlan PlanExport(const std::vector<std::uint8_t>& kit, const TrueColourArt& art, KitImageType image,
                      PaletteSource source, const ColourChoices& choices) {
  ExportPlan plan = Begun(kit);
  const SmoothExportPlan made = PlanSmoothExport(art, image, source, choices, plan.Kit);
  return OfOneImage(kit, std::move(plan), made.Plan);
}

ExportPlan PlanExport(const std::vector<std::uint8_t>& kit, const ExportRequest& request, const PictureLoader& load) {
  ExportPlan plan = Begun(kit);
  plan.OwnPalette = request.OwnPalette;
  plan.Recoloured = ImagesRecolouredBy(request, kit);
  for (const ExportStep& step : ExportSteps(request)) {
    const std::string& file = request.Pictures[std::size_t(step.Type)];
    plan.Subject = file;
    if (request.LoadArt) {
      // A picture scaled smoothly from its true colours takes the place of the window's steps.
      TrueColourArt art;
      std::optional<Outcome> loaded;
      plan.Result = Guarded([&] {
        loaded = request.LoadArt(file, art);
        return loaded.value_or(Done());
      });
      SmoothExportPlan smooth;
      if (plan.Result && loaded)
        plan.Result = Guarded([&] { smooth = PlanSmoothExport(art, step.Type, step.Source, request.Choices, plan.Kit); });
      if (!plan.Result) {
        plan.PictureRefused = true;
        return plan;
      }
      if (loaded) {
        for (KitRange& range : smooth.Plan.Writes) plan.Writes.push_back(std::move(range));
        plan.Palette = plan.Palette || smooth.Plan.Palette;
        plan.Described += (plan.Described.empty() ? "" : ", ") + DescribePlan(smooth.Plan);
        plan.Scaled.push_back({file, smooth.Colours});
        continue;
      }
    }
    GBitmap image;
    plan.Result = Guarded([&] { return load(file, step.Source, image); });
    KitExportJob job{image, {step.Source, step.Type, request.Choices}, {}, {}, {}};
    KitExportPlan made;
    if (plan.Result) plan.Result = Guarded([&] { made = PrepareKitExport(job, plan.Kit); });
    if (!plan.Result) {
      plan.PictureRefused = true;
      return plan;
    }
    for (KitRange& range : made.Writes) plan.Writes.push_back(std::move(range));
    plan.Palette = plan.Palette || made.Palette;
    plan.Described += (plan.Described.empty() ? "" : ", ") + DescribePlan(made);
  }
  plan.Subject.clear();
  Finished(plan, kit);
  return plan;
}

ExportReport CommitExport(const std::string& name, const KitWriteOrder& order, const ExportPlanner& planner) {
  ExportReport report;
  report.Subject = name;
  const KitWriteReport written =
      WriteIntoKit(name, order, [&](const KitFile& kit, std::vector<std::uint8_t>& result, std::vector<KitRange>& writes) {
        report.Plan = planner(kit);
        if (!report.Plan.Result) {
          report.Subject = report.Plan.Subject;
          return report.Plan.Result;
        }
        result = report.Plan.Kit;
        writes = report.Plan.Writes;
        return Done();
      });
  report.Opened = written.Opened;
  report.Notice = written.Notice;
  report.BackupName = written.BackupName;
  report.Result = written.Result;
  report.Misplaced = written.Misplaced;
  return report;
}
