/*
 * Turns a picture of a slot's size into the bytes of that slot, and renders the smaller levels
 * from those bytes. Pixels are palette indices, so they are copied unchanged when the picture's
 * table equals the kit's and translated to kit entries otherwise. The results are ranges; kit is
 * only read.
 */
#include "kit/KitImport.h"

#include <algorithm>

#include "image/BitmapRows.h"
#include "image/MatchKitPalette.h"
#include "kit/MipLevel.h"

std::optional<KitSlot> SlotOfSize(int width, int height) {
  // Width and height must both match exactly; of slots equal in size, the first in KitLayout is
  // returned.
  for (const KitSlot& slot : KitLayout)
    if (int(slot.Width) == width && int(slot.Height) == height) return slot;
  return std::nullopt;
}

std::string SlotSizes() {
  std::string sizes;
  for (const KitSlot& slot : KitLayout)
    sizes += (sizes.empty() ? "" : ", ") + std::to_string(slot.Width) + " x " + std::to_string(slot.Height);
  return sizes;
}

bool HasKitPalette(const GBitmap& picture, const std::vector<std::uint8_t>& kit) {
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(kit, palette);
  // A shorter table does not count as the kit's even when its colours agree, so such a picture is
  // matched.
  if (PictureColours(picture) != std::uint32_t(PaletteEntries)) return false;
  for (int i = 0; i < PaletteEntries; ++i)
    if (picture.Palette[i].rgbRed != palette[i].rgbRed || picture.Palette[i].rgbGreen != palette[i].rgbGreen ||
        picture.Palette[i].rgbBlue != palette[i].rgbBlue)
      return false;
  return true;
}

KitRange ImportRange(const GBitmap& picture, const KitSlot& slot, const std::vector<std::uint8_t>& kit) {
  KitRange range{slot.Offset, std::vector<std::uint8_t>(std::size_t(slot.Width) * slot.Height)};
  for (std::uint32_t y = 0; y < slot.Height; ++y)
    std::copy_n(PictureRow(picture, std::int32_t(y)), slot.Width, range.Bytes.begin() + std::ptrdiff_t(y * slot.Width));
  if (HasKitPalette(picture, kit)) return range;
  // Matched as the kit's own colours match a picture: one nearest kit entry per colour, the
  // entries past the table's colours black.
  GBitmap colours;
  for (std::uint32_t i = 0; i < PictureColours(picture); ++i) {
    colours.Palette[i] = picture.Palette[i];
    colours.Palette[i].rgbReserved = 0;
  }
  RGBQUAD kitPalette[PaletteEntries];
  CopyKitPalette(kit, kitPalette);
  colours.InfoHeader.biSizeImage = PaletteEntries;
  colours.Pixels = std::make_unique<std::uint8_t[]>(PaletteEntries);
  // One pixel per index makes a lookup table: after the matching, pixel v holds the kit entry for
  // index v. If index 7 is matched to 130, each byte 7 in the range becomes 130.
  for (int v = 0; v < PaletteEntries; ++v) colours.Pixels[std::size_t(v)] = std::uint8_t(v);
  MatchKitPalette(colours, kitPalette);
  for (std::uint8_t& value : range.Bytes) value = colours.Pixels[value];
  return range;
}

std::vector<KitRange> SmallerLevels(const KitRange& levelZero, const KitSlot& slot) {
  GBitmap picture;
  NewPicture(picture, std::int32_t(slot.Width), std::int32_t(slot.Height));
  for (std::uint32_t y = 0; y < slot.Height; ++y)
    std::copy_n(levelZero.Bytes.begin() + std::ptrdiff_t(y * slot.Width), slot.Width, PictureRow(picture, std::int32_t(y)));
  std::vector<KitRange> levels;
  // Level 0 is the source itself, so only the other levels of the same image are rendered.
  for (const KitSlot& level : KitSlots(slot.Type))
    if (level.Level != 0) levels.push_back(RenderMipLevel(picture, level.Width, level.Height, level.Offset));
  return levels;
}
