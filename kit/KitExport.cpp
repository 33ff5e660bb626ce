#include "kit/KitExport.h"

#include "image/BitmapLoad.h"

#include <cstring>

#include "image/ColourChoices.h"
#include "kit/MipLevel.h"
#include "platform/Stream.h"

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
  const std::function<void(bool)>& show_;
};

// The colour step and the preview.
void ProcessPicture(KitExportJob& job, const std::vector<std::uint8_t>& kit) {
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

  // The preview is decoded from the picture as written, its pixels read where they lie
  // rather than copied behind the headers first.
  TMemoryStream headers;
  WriteBitmapHeaders(image, headers);
  job.Preview.SetPixelFormat(pf8bit);
  const std::span<const std::uint8_t> head{headers.Memory(), std::size_t(headers.Size())};
  const std::span<const std::uint8_t> rows{image.Pixels.get(), image.Pixels ? image.InfoHeader.biSizeImage : 0};
  if (job.PreviewShown)
    LoadBitmapPicture(job.Preview, head, rows);
  else
    ViewBitmapPicture(job.Preview, head, rows);
  if (job.PreviewChanged) job.PreviewChanged();
}

}  // namespace

KitExportPlan PrepareKitExport(KitExportJob& job, std::vector<std::uint8_t>& kit) {
  ProcessPicture(job, kit);

  KitExportPlan plan;
  const auto add = [&](const KitImageWrite& write) {
    if (std::optional<KitRange> range = KitImageRange(write)) {
      ApplyKitRange(kit, *range);
      plan.Writes.push_back(std::move(*range));
    }
  };
  if (job.Choices.Source == PaletteSource::BmpPalette) {
    for (RGBQUAD& entry : job.Image.Palette) entry.rgbReserved = 255;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(job.Image.Palette);
    add({std::vector<std::uint8_t>(bytes, bytes + KitPaletteBytes), KitPaletteOffset, sizeof(RGBQUAD), 0, false});
    plan.Palette = true;
  }
  if (job.Choices.Image) {
    plan.Image = job.Choices.Image;
    for (const KitSlot& slot : KitSlots(*plan.Image))
      add(RenderMipLevel(job.Preview, slot.Width, slot.Height, slot.Offset));
  }
  return plan;
}

std::string DescribePlan(const KitExportPlan& plan) {
  std::string text = plan.Palette ? "palette" : "";
  if (plan.Image) {
    if (!text.empty()) text += " and ";
    text += std::string(KitImageNames[static_cast<int>(*plan.Image)]) + " (" + std::to_string(KitLevels) + " levels)";
  }
  return text.empty() ? "nothing" : text;
}
