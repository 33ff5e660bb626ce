#include "Look.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "JsBytes.h"
#include "image/GBitmap.h"
#include "image/KitRange.h"
#include "kit/FshDirectory.h"
#include "kit/KitExport.h"
#include "platform/Stream.h"

using emscripten::val;

namespace {

std::string HexColour(const RGBQUAD& entry) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
  return text;
}

template <class T>
val OrNull(const std::optional<T>& value) {
  return value ? val(int(*value)) : val::null();
}

// A BMP file of the common layout that the window reads as it stands: 40-byte header, 256
// colours with the fourth byte 0, pixels at 1078, bottom row first with row fill.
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
  return std::vector<std::uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

}  // namespace

val KitReportOf(const std::string& kitName, const val& kitBytes) {
  const std::vector<std::uint8_t> kit = FromJs(kitBytes);
  const std::string problem = KitBytesProblem(kit);
  const FshDirectory directory = ReadFshDirectory(kit);
  const std::optional<KitSlot> misplaced = FirstMisplacedSlot(directory);
  val report = val::object();
  report.set("file", kitName);
  report.set("usable", problem.empty());
  report.set("problem", problem.empty() ? val::null() : val(problem));
  report.set("size", double(kit.size()));
  report.set("signature", directory.Signature);
  report.set("stated_size", double(directory.StatedSize));
  report.set("stated_entries", double(directory.StatedCount));
  report.set("tag", directory.Tag);
  val entries = val::array();
  for (const FshEntry& entry : directory.Entries) {
    val e = val::object();
    e.set("name", entry.Name);
    e.set("offset", double(entry.Offset));
    e.set("code", OrNull(entry.Code));
    e.set("width", OrNull(entry.Width));
    e.set("height", OrNull(entry.Height));
    entries.call<void>("push", e);
  }
  report.set("entries", entries);
  report.set("layout_ok", !misplaced);
  report.set("misplaced_slot", misplaced ? val(KitSlotName(*misplaced)) : val::null());
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(kit, palette);
  val range = val::array();
  for (int i = KitRangeStart; i < PaletteEntries; ++i) range.call<void>("push", HexColour(palette[i]));
  report.set("kit_range", range);
  val outside = val::object();
  for (const KitSlot& slot : KitLayout) {
    const std::vector<std::uint8_t> pixels = KitSlotBytes(kit, slot);
    outside.set(KitSlotName(slot),
                double(std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v < KitRangeStart; })));
  }
  report.set("outside_kit_range", outside);
  return report;
}

std::string LookProblem(const std::string& kitName, const val& kitBytes) {
  const std::string problem = KitBytesProblem(FromJs(kitBytes));
  return problem.empty() ? problem : KitRefusalText(kitName, problem);
}

val KitSlotPictures(const val& kitBytes) {
  const std::vector<std::uint8_t> kit = FromJs(kitBytes);
  val slots = val::array();
  for (const KitSlot& slot : KitLayout) {
    val s = val::object();
    s.set("name", KitSlotName(slot));
    s.set("type", std::string(KitImageNames[static_cast<int>(slot.Type)]));
    s.set("level", slot.Level);
    s.set("width", int(slot.Width));
    s.set("height", int(slot.Height));
    s.set("indices", ToJs(KitSlotBytes(kit, slot)));
    s.set("bmp", ToJs(SlotBmp(kit, slot)));
    slots.call<void>("push", s);
  }
  return slots;
}

val KitPaletteColours(const val& kitBytes) {
  RGBQUAD palette[PaletteEntries];
  CopyKitPalette(FromJs(kitBytes), palette);
  std::vector<std::uint8_t> rgb;
  for (const RGBQUAD& entry : palette) rgb.insert(rgb.end(), {entry.rgbRed, entry.rgbGreen, entry.rgbBlue});
  return ToJs(rgb);
}
