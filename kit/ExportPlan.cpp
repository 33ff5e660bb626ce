/*
 * Works out an export on a copy of the kit's bytes, so the bytes as found stay at hand for
 * comparison. The two planners for one image end in OfOneImage; the one for a set of pictures goes
 * through PlanKitExport, where each step sees what the steps before it wrote. These paths start
 * with Begun and, unless refused, end with Finished. CommitExport runs a planner inside
 * WriteIntoKit and passes the planned bytes and writes on when the plan is done.
 */
#include "kit/ExportPlan.h"

#include <algorithm>

#include "kit/FshDirectory.h"
#include "kit/KitCommit.h"

namespace {

// Both vectors must reach KitPaletteOffset + KitPaletteBytes, since the iterators run over that
// range without looking at the size.
bool SamePalette(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  const auto from = [](const std::vector<std::uint8_t>& bytes) { return bytes.begin() + KitPaletteOffset; };
  return std::equal(from(a), from(a) + KitPaletteBytes, from(b));
}

// What every plan notes about the kit it was made on.
ExportPlan Begun(const std::vector<std::uint8_t>& kit) {
  ExportPlan plan;
  plan.Kit = kit;
  // Taken from the bytes before any write. It is only a note here: planning goes on whatever it
  // finds.
  plan.Misplaced = FirstMisplacedSlot(ReadFshDirectory(kit));
  return plan;
}

// Belongs after the last write to plan.Kit, because both notes come from comparing it with the kit
// as found.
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
  // A palette written along with an image means that image's own colours went in. For the back,
  // exported becomes {false, true, false}, so the front and the sleeve are examined.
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
  KitExportPlan made;
  plan.Result = PrepareKitExport(job, plan.Kit, made);
  // A refused plan skips Finished, so its ChangedBytes of 0 does not say that the kit already
  // holds the export; Result has to be looked at first.
  if (!plan.Result) return plan;
  return OfOneImage(kit, std::move(plan), made);
}

ExportPlan PlanExport(const std::vector<std::uint8_t>& kit, const TrueColourArt& art, KitImageType image,
                      PaletteSource source, const ColourChoices& choices) {
  ExportPlan plan = Begun(kit);
  const SmoothExportPlan made = PlanSmoothExport(art, image, source, choices, plan.Kit);
  return OfOneImage(kit, std::move(plan), made.Plan);
}

ExportPlan PlanExport(const std::vector<std::uint8_t>& kit, const ExportRequest& request, const PictureLoader& load) {
  PicturePlan pictures = PlanPictures(request, load, false);
  return PlanKitExport(kit, pictures);
}

ExportPlan PlanKitExport(const std::vector<std::uint8_t>& kit, PicturePlan& pictures, const StepReached& reached) {
  const ExportRequest& request = pictures.Request;
  ExportPlan plan = Begun(kit);
  plan.OwnPalette = request.OwnPalette;
  plan.Recoloured = ImagesRecolouredBy(request, kit);
  for (std::size_t s = 0; s < pictures.Steps.size(); ++s) {
    const ExportStep& step = pictures.Steps[s]->Step;
    const std::string& file = request.Pictures[std::size_t(step.Type)];
    plan.Subject = file;
    // The step works from plan.Kit, not kit: a picture matched to the existing palette must meet
    // the colours that the own-palette step has just put there.
    const StepWrites& writes = WritesOfStep(pictures, s, plan.Kit);
    if (reached) reached(s);
    if (!writes.Result) {
      // Subject still names this picture, and the writes of earlier steps stay in the plan, so a
      // caller must not use them without checking Result.
      plan.Result = writes.Result;
      plan.PictureRefused = true;
      return plan;
    }
    for (const KitRange& range : writes.Made.Writes) {
      // Applied at once, before the next step is worked out.
      ApplyKitRange(plan.Kit, range);
      plan.Writes.push_back(range);
    }
    plan.Palette = plan.Palette || writes.Made.Palette;
    plan.Described += (plan.Described.empty() ? "" : ", ") + DescribePlan(writes.Made);
    if (writes.ScaledColours) plan.Scaled.push_back({file, *writes.ScaledColours});
  }
  // No single picture is the subject once all steps have gone through.
  plan.Subject.clear();
  Finished(plan, kit);
  return plan;
}

ExportReport CommitExport(const std::string& name, const KitWriteOrder& order, const ExportPlanner& planner) {
  ExportReport report;
  report.Subject = name;
  const KitWriteReport written =
      WriteIntoKit(name, order, [&](const KitFile& kit, std::vector<std::uint8_t>& result, std::vector<KitRange>& writes) {
        // Kept in the report even when refused, so the caller still gets the plan's notes.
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
