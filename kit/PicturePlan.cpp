#include "kit/PicturePlan.h"

#include <cstring>

namespace {

void CopyPicture(const GBitmap& from, GBitmap& to) {
  to.FileHeader = from.FileHeader;
  to.InfoHeader = from.InfoHeader;
  std::memcpy(to.Palette, from.Palette, sizeof to.Palette);
  if (!from.Pixels) return;
  const std::size_t size = from.InfoHeader.biSizeImage;
  to.Pixels.reset(new std::uint8_t[size]);
  std::memcpy(to.Pixels.get(), from.Pixels.get(), size);
}

// As a single export loads it: true colours when the art loader takes the picture, else the
// window's load.
void LoadStep(const PicturePlan& plan, PictureStep& step) {
  const std::string& file = plan.Request.Pictures[std::size_t(step.Step.Type)];
  if (plan.Request.LoadArt) {
    std::optional<Outcome> loaded;
    step.Loaded = Guarded([&] {
      loaded = plan.Request.LoadArt(file, step.Art);
      return loaded.value_or(Done());
    });
    step.Smooth = loaded.has_value();
    if (!step.Loaded || step.Smooth) return;
  }
  step.Loaded = Guarded([&] { return plan.Load(file, step.Step.Source, step.Image); });
}

StepWrites MakeWrites(const PicturePlan& plan, PictureStep& step, const std::vector<std::uint8_t>& kit) {
  StepWrites writes;
  writes.Result = step.Loaded;
  if (!writes.Result) return writes;
  // The steps apply their writes to the bytes they are given; the kit's own are applied later.
  std::vector<std::uint8_t> scratch = kit;
  const ColourChoices& choices = plan.Request.Choices;
  if (step.Smooth) {
    SmoothExportPlan smooth;
    writes.Result =
        Guarded([&] { smooth = PlanSmoothExport(step.Art, step.Step.Type, step.Step.Source, choices, scratch); });
    writes.Made = std::move(smooth.Plan);
    writes.ScaledColours = smooth.Colours;
    return writes;
  }
  // The colour step works in place: a shared picture stays as loaded for the next palette.
  GBitmap copy;
  if (plan.Shared) CopyPicture(step.Image, copy);
  KitExportJob job{plan.Shared ? copy : step.Image, {step.Step.Source, step.Step.Type, choices}, {}, {}, {}};
  // The colour step allocates as it goes: memory that runs out is a failure like the others.
  writes.Result = Guarded([&] { return PrepareKitExport(job, scratch, writes.Made); });
  return writes;
}

}  // namespace

PicturePlan PlanPictures(const ExportRequest& request, const PictureLoader& load, bool shared) {
  PicturePlan plan{request, load, shared, {}};
  for (const ExportStep& step : ExportSteps(request)) {
    plan.Steps.push_back(std::make_unique<PictureStep>());
    plan.Steps.back()->Step = step;
  }
  return plan;
}

const StepWrites& WritesOfStep(PicturePlan& plan, std::size_t index, const std::vector<std::uint8_t>& kit) {
  PictureStep& step = *plan.Steps[index];
  std::call_once(step.Loading, [&] { LoadStep(plan, step); });
  // Only the kit palette steers a step, and only a step matched to it.
  std::vector<std::uint8_t> key;
  if (step.Loaded && step.Step.Source == PaletteSource::ExistingFshPalette) {
    RGBQUAD palette[PaletteEntries];
    CopyKitPalette(kit, palette);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(palette);
    key.assign(bytes, bytes + sizeof palette);
  }
  std::shared_ptr<std::pair<std::once_flag, StepWrites>> made;
  {
    const std::lock_guard<std::mutex> held(step.Guard);
    auto& slot = step.Made[key];
    if (!slot) slot = std::make_shared<std::pair<std::once_flag, StepWrites>>();
    made = slot;
  }
  std::call_once(made->first, [&] { made->second = MakeWrites(plan, step, kit); });
  return made->second;
}
