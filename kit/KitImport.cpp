#include "kit/KitImport.h"

#include <algorithm>

#include "image/BitmapRows.h"
#include "image/MatchKitPalette.h"
#include "kit/MipLevel.h"

IndexedPicture PictureOfBitmap(const GBitmap& image) {
  const BITMAPINFOHEADER& info = image.InfoHeader;
  IndexedPicture picture;
  picture.Width = info.biWidth;
  picture.Height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
  const std::uint32_t entries = info.biClrUsed == 0 || info.biClrUsed > PaletteEntries ? PaletteEntries : info.biClrUsed;
  picture.Colours.assign(image.Palette, image.Palette + entries);
  for (RGBQUAD& colour : picture.Colours) colour.rgbReserved = 0;
  if (!image.Pixels || picture.Width <= 0) return picture;
  const std::size_t rowBytes = std::size_t(picture.Width) + RowFill(std::uint32_t(picture.Width));
  if (rowBytes * std::size_t(picture.Height) > image.InfoHeader.biSizeImage) return picture;
  for (int y = 0; y < picture.Height; ++y) {
    const int fileRow = info.biHeight < 0 ? y : picture.Height - 1 - y;
    const std::uint8_t* row = image.Pixels.get() + std::size_t(fileRow) * rowBytes;
    picture.Values.insert(picture.Values.end(), row, row + picture.Width);
  }
  return picture;
}

std::optional<KitSlot> SlotOfSize(int width, int height) {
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

bool HasKitPalette(const IndexedPicture& picture, const std::vector<std::uint8_t>& kit) {
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(kit, palette);
  if (picture.Colours.size() != std::size_t(PaletteEntries)) return false;
  for (int i = 0; i < PaletteEntries; ++i)
    if (picture.Colours[std::size_t(i)].rgbRed != palette[i].rgbRed ||
        picture.Colours[std::size_t(i)].rgbGreen != palette[i].rgbGreen ||
        picture.Colours[std::size_t(i)].rgbBlue != palette[i].rgbBlue)
      return false;
  return true;
}

KitRange ImportRange(const IndexedPicture& picture, const KitSlot& slot, const std::vector<std::uint8_t>& kit) {
  KitRange range{slot.Offset, picture.Values};
  if (HasKitPalette(picture, kit)) return range;
  // Matched as the kit's own colours match a picture: one nearest kit entry per colour.
  GBitmap colours;
  for (std::size_t i = 0; i < picture.Colours.size(); ++i) colours.Palette[i] = picture.Colours[i];
  RGBQUAD kitPalette[PaletteEntries];
  CopyKitPalette(kit, kitPalette);
  colours.InfoHeader.biSizeImage = PaletteEntries;
  colours.Pixels = std::make_unique<std::uint8_t[]>(PaletteEntries);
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
  for (const KitSlot& level : KitSlots(slot.Type))
    if (level.Level != 0) levels.push_back(RenderMipLevel(picture, level.Width, level.Height, level.Offset));
  return levels;
}
