/*
 * Answers the page's questions about a kit without changing it. Except for KitTooLongRefusal,
 * which needs only a size, each exported function passes the page's bytes through KitOfStored and
 * works on what it gives, so a compressed kit is read by its unpacked content. KitReportOf
 * describes a kit even when it has a problem, while LookProblem gives just the refusal.
 * KitSlotPictures and KitPaletteColours call no check themselves and count on bytes that
 * LookProblem accepts.
 */
#include "Look.h"

#include <optional>

#include "JsBytes.h"
#include "StoredKit.h"
#include "kit/FshDirectory.h"
#include "kit/KitExport.h"
#include "kit/KitFile.h"
#include "kit/KitReport.h"
#include "kit/SlotPicture.h"

using emscripten::val;

namespace {

// Gives null for a value the directory entry lacks, so the page can tell it from a real 0.
template <class T>
val OrNull(const std::optional<T>& value) {
  return value ? val(int(*value)) : val::null();
}

}  // namespace

val KitReportOf(const std::string& kitName, const val& kitBytes) {
  const StoredKit stored = KitOfStored(kitBytes);
  const std::vector<std::uint8_t>& kit = stored.Bytes;
  std::optional<KitCompression> compressed;
  // stored.Bytes is already unpacked here, so the compressed length has to come from the page's
  // own array.
  if (stored.Packed) compressed = KitCompression{*stored.Packed, std::int64_t(kitBytes["length"].as<double>())};
  const KitReport inspected = InspectKit(kit, OutcomeText(CheckKitBytes(kit)), compressed);
  const FshDirectory& directory = inspected.Directory;
  const std::optional<KitSlot>& misplaced = inspected.Misplaced;
  val report = val::object();
  report.set("file", kitName);
  // usable and problem come from one text: when it is empty the kit is usable, and problem is
  // null, not an empty string.
  report.set("usable", inspected.Problem.empty());
  report.set("problem", inspected.Problem.empty() ? val::null() : val(inspected.Problem));
  // Sizes and offsets cross as double, a JavaScript number, which holds whole numbers exactly up
  // to 2^53.
  report.set("size", double(StoredSize(inspected)));
  if (inspected.Compressed) {
    val form = val::object();
    form.set("form", std::string(CompressionName));
    form.set("flags", int(inspected.Compressed->Form.Flags));
    form.set("unpacked", double(inspected.Size));
    report.set("compressed", form);
  } else {
    report.set("compressed", val::null());
  }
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
  val range = val::array();
  for (const RGBQUAD& colour : inspected.KitRange) range.call<void>("push", HexColour(colour));
  report.set("kit_range", range);
  val outside = val::object();
  for (const auto& [slot, count] : inspected.Outside) outside.set(slot, double(count));
  report.set("outside_kit_range", outside);
  return report;
}

std::string LookProblem(const std::string& kitName, const val& kitBytes) {
  const StoredKit stored = KitOfStored(kitBytes);
  // A kit that could not be read keeps the reason reading gave; its bytes are not checked.
  const Outcome checked = stored.Read ? CheckKitBytes(stored.Bytes) : stored.Read;
  return checked ? std::string() : OutcomeText(KitRefusal(kitName, checked));
}

std::string KitTooLongRefusal(const std::string& kitName, double size) {
  if (size <= double(KitFileMaxSize)) return {};
  // Only the size is known at this point, so the expected signature is passed and the length alone
  // is at issue.
  return OutcomeText(KitRefusal(kitName, CheckKitContent(std::int64_t(size), KitSignature)));
}

val KitSlotPictures(const val& kitBytes) {
  const std::vector<std::uint8_t> kit = KitOfStored(kitBytes).Bytes;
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
  CopyKitPalette(KitOfStored(kitBytes).Bytes, palette);
  std::vector<std::uint8_t> rgb;
  // The fields are taken by name because RGBQUAD stores blue first; 256 entries give 768 bytes.
  for (const RGBQUAD& entry : palette) rgb.insert(rgb.end(), {entry.rgbRed, entry.rgbGreen, entry.rgbBlue});
  return ToJs(rgb);
}
