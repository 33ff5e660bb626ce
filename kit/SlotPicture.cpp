#include "kit/SlotPicture.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "image/GBitmap.h"
#include "platform/Stream.h"

std::vector<std::uint8_t> SlotBmp(const std::vector<std::uint8_t>& kit, const KitSlot& slot) {
  const std::uint32_t rowBytes = slot.Width + RowFill(slot.Width);
  const std::uint32_t imageBytes = rowBytes * slot.Height;
  GBitmap bitmap;
  bitmap.FileHeader = {BmpSignature, PixelOffset + imageBytes, 0, 0, PixelOffset};
  bitmap.InfoHeader = {InfoHeaderBytes, std::int32_t(slot.Width), std::int32_t(slot.Height), 1, 8, BI_RGB,
                       imageBytes, 0, 0, PaletteEntries, 0};
  CopyKitPalette(kit, bitmap.Palette);
  for (RGBQUAD& entry : bitmap.Palette) entry.rgbReserved = 0;

  const std::vector<std::uint8_t> pixels = KitSlotBytes(kit, slot);
  bitmap.Pixels = std::make_unique<std::uint8_t[]>(imageBytes);
  std::memset(bitmap.Pixels.get(), 0, imageBytes);
  for (std::uint32_t y = 0; y < slot.Height; ++y)  // the slot's top row is the picture's last
    std::copy_n(pixels.begin() + std::ptrdiff_t(y * slot.Width), slot.Width,
                bitmap.Pixels.get() + (slot.Height - 1 - y) * rowBytes);

  TMemoryStream stream;
  WriteBitmapStream(bitmap, stream);
  return {stream.Memory(), stream.Memory() + stream.Size()};
}
