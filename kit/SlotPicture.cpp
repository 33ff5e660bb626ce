/*
 * Builds the BMP in memory: an empty picture of the slot's size takes the kit's palette and then
 * the slot's pixels.
 */
#include "kit/SlotPicture.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "image/BitmapRows.h"
#include "image/GBitmap.h"
#include "platform/Stream.h"

std::vector<std::uint8_t> SlotBmp(const std::vector<std::uint8_t>& kit, const KitSlot& slot) {
  GBitmap bitmap;
  NewPicture(bitmap, std::int32_t(slot.Width), std::int32_t(slot.Height));
  CopyKitPalette(kit, bitmap.Palette);
  for (RGBQUAD& entry : bitmap.Palette) entry.rgbReserved = 0;

  const std::vector<std::uint8_t> pixels = KitSlotBytes(kit, slot);
  // Slot rows are packed without fill, so row y starts at y * Width; the bitmap's rows may carry
  // fill, hence one copy per row.
  for (std::uint32_t y = 0; y < slot.Height; ++y)
    std::copy_n(pixels.begin() + std::ptrdiff_t(y * slot.Width), slot.Width, PictureRow(bitmap, std::int32_t(y)));

  TMemoryStream stream;
  WriteBitmapStream(bitmap, stream);
  return {stream.Memory(), stream.Memory() + stream.Size()};
}
