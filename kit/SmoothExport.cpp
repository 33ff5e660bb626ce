#include "kit/SmoothExport.h"

#include <algorithm>
#include <cstring>

#include "image/ConvertToEightBit.h"
#include "image/KitRange.h"
#include "image/PixelValues.h"
#include "image/PlaceInKitRange.h"
#include "image/SmoothLevels.h"
#include "image/SortPalette.h"

SmoothExportPlan PlanSmoothExport(const TrueColourArt& art, KitImageType type, PaletteSource source,
                                  const ColourChoices& choices, std::vector<std::uint8_t>& kit) {
  const bool own = source == PaletteSource::BmpPalette;
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(kit, palette);
  LevelColours colours;
  colours.Dither = choices.Dither;
  colours.MaxColours = OwnPaletteColours;
  if (!own)
    for (int k = KitRangeStart; k < PaletteEntries; ++k)
      colours.Fixed.push_back(PackRgb(palette[k].rgbRed, palette[k].rgbGreen, palette[k].rgbBlue));

  std::vector<LevelSize> sizes;
  for (const KitSlot& slot : KitSlots(type)) sizes.push_back({std::int32_t(slot.Width), std::int32_t(slot.Height)});
  SmoothLevels levels = MakeSmoothLevels(art.Rgba.data(), art.Width, art.Height, sizes, colours);

  ValueSet used{};
  for (const std::vector<std::uint8_t>& level : levels.Indices)
    for (const std::uint8_t v : level) used[v] = true;
  ValueMap map{};
  if (own) {
    // The colours the levels use, ordered by brightness and moved into the kit range, as
    // the window's steps order and move a picture's own colours.
    std::memset(palette, 0, PaletteBytes);
    for (std::size_t i = 0; i < levels.Palette.size(); ++i)
      palette[i] = {std::uint8_t(BlueOf(levels.Palette[i])), std::uint8_t(GreenOf(levels.Palette[i])),
                    std::uint8_t(RedOf(levels.Palette[i])), 0};
    CompactEntries(palette, used, 0, map);
    map = ThenMap(map, SortEntriesByBrightness(palette));
    map = ThenMap(map, PlaceEntriesInKitRange(palette));
    std::memset(palette, 0, KitRangeStart * sizeof(RGBQUAD));
  } else {
    for (int v = 0; v < KitRangeEntries; ++v) map[std::size_t(v)] = std::uint8_t(KitRangeStart + v);
  }

  SmoothExportPlan result;
  result.Colours = CountValuesInUse(used) + (used[PaletteEntries - 1] ? 1 : 0);
  KitExportPlan& plan = result.Plan;
  const auto add = [&](const KitImageWrite& write) {
    if (std::optional<KitRange> range = KitImageRange(write)) {
      ApplyKitRange(kit, *range);
      plan.Writes.push_back(std::move(*range));
    }
  };
  if (own) {
    for (RGBQUAD& entry : palette) entry.rgbReserved = 255;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(palette);
    add({std::vector<std::uint8_t>(bytes, bytes + KitPaletteBytes), KitPaletteOffset, sizeof(RGBQUAD), 0, false});
    plan.Palette = true;
  }
  plan.Image = type;
  for (std::size_t l = 0; l < levels.Indices.size(); ++l) {
    std::vector<std::uint8_t>& values = levels.Indices[l];
    for (std::uint8_t& v : values) v = map[v];
    const KitSlot& slot = KitSlots(type)[l];
    add({std::move(values), slot.Offset, std::int32_t(slot.Width), 0, false});
  }
  return result;
}
