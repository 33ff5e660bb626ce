/*
 * Copies a slot's bytes and the kit's palette into a Qt image that owns both.
 */
#include "velmora-kit/SlotPicture.h"

#include <algorithm>

#include "velmora-kit/KitReading.h"

namespace kitcli {

QImage SlotImage(const std::vector<std::uint8_t>& kit, const KitSlot& slot) {
  QImage image(int(slot.Width), int(slot.Height), QImage::Format_Indexed8);
  const std::vector<QRgb> colours = KitColours(kit);
  image.setColorTable(QList<QRgb>(colours.begin(), colours.end()));
  const std::vector<std::uint8_t> pixels = KitSlotBytes(kit, slot);
  // Copied row by row because QImage pads its lines to four bytes: 30 pixels take 32.
  for (int y = 0; y < image.height(); ++y)
    std::copy_n(pixels.begin() + std::ptrdiff_t(y) * image.width(), image.width(), image.scanLine(y));
  return image;
}

}  // namespace kitcli
