/*
 * Turns the working image into the byte ranges an export writes, without touching the kit file
 * itself. The picture is first recoloured in place and checked; only then are the palette, if
 * chosen, and the levels made into ranges. Each range goes both into the plan, for the caller to
 * write, and into the kit bytes in memory, so the two stay in step.
 */
#include "kit/KitExport.h"

#include <cstring>

#include "image/BitmapRows.h"
#include "image/BmpFile.h"
#include "image/ColourChoices.h"
#include "kit/MipLevel.h"

namespace {

// The notice goes again even when a step raises.
class Notice {
public:
  explicit Notice(const std::function<void(bool)>& show) : show_(show) {
    if (show_) show_(true);
  }
  ~Notice() {
    if (show_) show_(false);
  }
  Notice(const Notice&) = delete;
  Notice& operator=(const Notice&) = delete;

private:
  // Held by reference, so the function must outlive the notice; the job's does.
  const std::function<void(bool)>& show_;
};

// The colour step, and the processed picture handed to whoever shows it.
Outcome ProcessPicture(KitExportJob& job, const std::vector<std::uint8_t>& kit) {
  Notice notice(job.ShowNotice);
  GBitmap& image = job.Image;
  if (job.Choices.Source == PaletteSource::ExistingFshPalette) {
    RGBQUAD kitPalette[PaletteEntries];
    CopyKitPalette(kit, kitPalette);
    KitPaletteColourStep(image, kitPalette, job.Choices.Colour);
  } else {
    OwnPaletteColourStep(image, job.Choices.Colour, job.Progress);
  }
  std::memset(image.Palette, 0, KitRangeStart * sizeof(RGBQUAD));
  // The levels are scaled from the rows as a decoder of the written picture finds them.
  if (const BmpRefusal refusal = WrittenPictureRefusal(image); refusal != BmpRefusal::None)
    return BmpRefusalOutcome(refusal);
  // Called with the notice still up, since that goes only when this function returns.
  if (job.PictureChanged) job.PictureChanged();
  return Done();
}

}  // namespace

Outcome PrepareKitExport(KitExportJob& job, std::vector<std::uint8_t>& kit, KitExportPlan& plan) {
  plan = {};
  if (Outcome processed = ProcessPicture(job, kit); !processed) return processed;

  // Applied to kit before it is moved into the plan, because the move takes the range's bytes
  // away.
  const auto add = [&](KitRange range) {
    ApplyKitRange(kit, range);
    plan.Writes.push_back(std::move(range));
  };
  if (job.Choices.Source == PaletteSource::BmpPalette) {
    // The colour step left the reserved byte of the entries below KitRangeStart at 0; the kit gets
    // 255 in all of them.
    for (RGBQUAD& entry : job.Image.Palette) entry.rgbReserved = 255;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(job.Image.Palette);
    add({KitPaletteOffset, std::vector<std::uint8_t>(bytes, bytes + KitPaletteBytes)});
    plan.Palette = true;
  }
  if (job.Choices.Image) {
    plan.Image = job.Choices.Image;
    for (const KitSlot& slot : KitSlots(*plan.Image))
      add(RenderMipLevel(job.Image, slot.Width, slot.Height, slot.Offset));
  }
  return Done();
}

std::string DescribePlan(const KitExportPlan& plan) {
  std::string text = plan.Palette ? "palette" : "";
  if (plan.Image) {
    if (!text.empty()) text += " and ";
    text += std::string(KitImageNames[static_cast<int>(*plan.Image)]) + " (" + std::to_string(KitLevels) + " levels)";
  }
  return text.empty() ? "nothing" : text;
}
