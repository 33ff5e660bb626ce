/*
 * Turns a picture into true-colour art and plans how that art goes into one image of a kit.
 * ArtOfBitmap and ArtOfDecoded bring their pictures to the same four-byte pixels, which
 * PlanSmoothExport hands to MakeSmoothLevels for scaling and colour choice. It then maps the level
 * indices it gets back to entries of the kit palette and records the writes, changing the kit's
 * bytes in step with the plan.
 */
#include "kit/SmoothExport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/ConvertToEightBit.h"
#include "image/KitRange.h"
#include "image/PixelValues.h"
#include "image/PlaceInKitRange.h"
#include "image/SmoothLevels.h"
#include "image/SortPalette.h"

TrueColourArt ArtOfBitmap(const GBitmap& image) {
  TrueColourArt art;
  const BITMAPINFOHEADER& info = image.InfoHeader;
  art.Width = std::max(info.biWidth, 0);
  art.Height = std::int32_t(std::min<std::int64_t>(std::abs(std::int64_t(info.biHeight)), INT32_MAX));
  // A picture over the limit becomes art of 0 by 0, which PlanSmoothExport does not take, so
  // callers have to check the size first.
  if (std::int64_t(art.Width) * art.Height > MaxConvertedPixels) art.Width = art.Height = 0;
  art.Rgba.assign(std::size_t(art.Width) * std::size_t(art.Height) * 4, 0);
  for (std::size_t i = 3; i < art.Rgba.size(); i += 4) art.Rgba[i] = 255;
  // Width 0 must leave here, since rowBytes would be 0 and the division below would fail.
  if (!image.Pixels || art.Width == 0) return art;
  const std::size_t rowBytes = std::size_t(art.Width) + RowFill(std::uint32_t(art.Width));
  // Only rows held in full are read. With width 127 a row takes 128 bytes, so 1000 bytes give 7
  // rows and the remaining 104 are ignored.
  const std::size_t rows = std::min(std::size_t(art.Height), std::size_t(PixelCount(image)) / rowBytes);
  for (std::size_t r = 0; r < rows; ++r) {
    // Row r of the pixels; bottom row first unless the height says otherwise.
    const std::size_t y = info.biHeight > 0 ? std::size_t(art.Height) - 1 - r : r;
    const std::uint8_t* in = image.Pixels.get() + r * rowBytes;
    std::uint8_t* out = art.Rgba.data() + y * std::size_t(art.Width) * 4;
    for (std::int32_t x = 0; x < art.Width; ++x, out += 4) {
      const RGBQUAD& entry = image.Palette[in[x]];
      out[0] = entry.rgbRed;
      out[1] = entry.rgbGreen;
      out[2] = entry.rgbBlue;
    }
  }
  return art;
}

TrueColourArt ArtOfDecoded(DecodedPicture&& picture) {
  TrueColourArt art{picture.Width, picture.Height, {}};
  if (!picture.Indexed) {
    art.Rgba = std::move(picture.Pixels);
    return art;
  }
  // One index byte becomes four bytes of colour and alpha.
  art.Rgba.resize(picture.Pixels.size() * 4);
  for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
    const RGBQUAD e = ColourOf(picture, picture.Pixels[i]);
    art.Rgba[4 * i] = e.rgbRed;
    art.Rgba[4 * i + 1] = e.rgbGreen;
    art.Rgba[4 * i + 2] = e.rgbBlue;
    art.Rgba[4 * i + 3] = 255;
  }
  return art;
}

// Indices change meaning on the way. The levels come back with values counted from 0, into
// levels.Palette or the fixed colours; map, built after that, leads from those values to kit
// palette entries, and is applied only when the levels are written.
SmoothExportPlan PlanSmoothExport(const TrueColourArt& art, KitImageType type, PaletteSource source,
                                  const ColourChoices& choices, std::vector<std::uint8_t>& kit) {
  const bool own = source == PaletteSource::BmpPalette;
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(kit, palette);
  LevelColours colours;
  colours.Dither = choices.Dither;
  colours.MaxColours = OwnPaletteColours;
  // The order counts: fixed colour v has to be palette entry KitRangeStart + v, as the map for the
  // kit's own colours assumes.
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
    // Each step moves entries again, so its map is chained onto the earlier ones in the same
    // order; leaving one out would give pixels the wrong colours.
    map = ThenMap(map, SortEntriesByBrightness(palette));
    map = ThenMap(map, PlaceEntriesInKitRange(palette));
    // The palette write starts at entry 0, so whatever the steps left below the kit range is
    // cleared and reaches the kit as black.
    std::memset(palette, 0, KitRangeStart * sizeof(RGBQUAD));
  } else {
    for (int v = 0; v < KitRangeEntries; ++v) map[std::size_t(v)] = std::uint8_t(KitRangeStart + v);
  }

  SmoothExportPlan result;
  result.Colours = CountValuesInUse(used) + (used[PaletteEntries - 1] ? 1 : 0);
  KitExportPlan& plan = result.Plan;
  // Keeps kit and plan in step: a write without a range changes neither. ApplyKitRange comes first
  // because push_back moves the range away.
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
  // Level l belongs to slot l because sizes was filled from KitSlots(type) in this same order.
  for (std::size_t l = 0; l < levels.Indices.size(); ++l) {
    std::vector<std::uint8_t>& values = levels.Indices[l];
    for (std::uint8_t& v : values) v = map[v];
    const KitSlot& slot = KitSlots(type)[l];
    add({std::move(values), slot.Offset, std::int32_t(slot.Width), 0, false});
  }
  return result;
}
