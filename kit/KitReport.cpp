/*
 * Gathers what can be told of a kit from its unpacked bytes into one report, and formats sizes and
 * colours for it. The problem and the compression come from the caller and are passed on as given.
 */
#include "kit/KitReport.h"

#include <algorithm>
#include <cstdio>

KitReport InspectKit(const std::vector<std::uint8_t>& kit, std::string problem,
                     std::optional<KitCompression> compressed) {
  KitReport report;
  report.Size = std::int64_t(kit.size());
  report.Compressed = compressed;
  report.Problem = std::move(problem);
  report.Directory = ReadFshDirectory(kit);
  report.Misplaced = FirstMisplacedSlot(report.Directory);
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(kit, palette);
  report.KitRange.assign(palette + KitRangeStart, palette + PaletteEntries);
  for (const KitSlot& slot : KitLayout) {
    const std::vector<std::uint8_t> pixels = KitSlotBytes(kit, slot);
    // Counts the slot's pixels whose palette index lies below KitRangeStart; a slot without any is
    // still listed, with 0.
    report.Outside.emplace_back(KitSlotName(slot), std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t v) {
                                  return v < KitRangeStart;
                                }));
  }
  return report;
}

std::int64_t StoredSize(const KitReport& report) {
  return report.Compressed ? report.Compressed->StoredSize : report.Size;
}

std::string HexColour(const RGBQUAD& colour) {
  // Room for the hash sign, six digits and the terminator.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.rgbRed, colour.rgbGreen, colour.rgbBlue);
  return text;
}
