/*
 * Turns calls of the kit writer into byte ranges, puts those ranges into a kit held in memory, and
 * reads the palette and slots back out. KitImageRange checks a call and builds its rows through
 * KitImageRows, and ApplyKitRange copies the result in. Reads go through CopyOut, which fills up
 * with zeros, while the content checks judge size and signature.
 */
#include "kit/Fsh.h"

#include <algorithm>
#include <utility>
#include <vector>


std::span<const KitSlot, KitLevels> KitSlots(KitImageType type) {
  // Relies on KitLayout being grouped in the order of the enum's values: Sleeve is 2, so its slots
  // start at index 6.
  return std::span<const KitSlot, KitLevels>(KitLayout.data() + static_cast<int>(type) * KitLevels,
                                             KitLevels);
}

void ReverseBytes(std::uint8_t* buffer, std::int32_t count) {
  // The middle byte of an odd count stays put, and a count of 0 or 1 changes nothing.
  for (std::int32_t i = 0; i < count / 2; ++i) std::swap(buffer[i], buffer[count - 1 - i]);
}

bool KitImageRows(const std::uint8_t* source, std::int32_t length, std::int32_t width,
                  std::int32_t pad, bool flip, std::vector<std::uint8_t>& rows) {
  rows.clear();
  // A call outside what the callers keep to writes nothing rather than part of a record.
  const std::int64_t step = static_cast<std::int64_t>(width) + pad;
  // The sum is made in 64 bits so that it cannot overflow, and the tests on width and pad come
  // first so that the remainder is never taken by zero.
  if (width < 1 || pad < 0 || length < 0 || length % step != 0) return false;

  std::vector<std::uint8_t> work(source, source + length);
  if (flip) ReverseBytes(work.data(), length);
  rows.resize(static_cast<std::size_t>(length / step * width));
  std::uint8_t* row = rows.data();
  // After the whole source is reversed, the fill that ended each row stands ahead of it, hence the
  // start at pad. With width 3, pad 1 and flip, "abcx defy" becomes "yfed xcba"; the rows "fed"
  // and "cba" are turned back into "def" and "abc", the last source row now first.
  for (std::int64_t index = pad; index < length; index += step, row += width) {
    std::copy_n(work.begin() + index, width, row);
    if (flip) ReverseBytes(row, width);
  }
  return true;
}

std::optional<KitRange> KitImageRange(const KitImageWrite& write) {
  KitRange range{write.Offset, {}};
  if (write.Offset < 0 || !KitImageRows(write.Source.data(), static_cast<std::int32_t>(write.Source.size()),
                                        write.Width, write.Pad, write.Flip, range.Bytes))
    return std::nullopt;
  return range;
}

void ApplyKitRange(std::vector<std::uint8_t>& kit, const KitRange& range) {
  // Offset must not be negative, as the cast would make it huge; KitImageRange gives no range for
  // such a write.
  const std::size_t end = static_cast<std::size_t>(range.Offset) + range.Bytes.size();
  if (kit.size() < end) kit.resize(end);
  std::copy(range.Bytes.begin(), range.Bytes.end(), kit.begin() + range.Offset);
}

namespace {

// Bytes from offset on, as many as fit in count; the rest of buffer is 0.
void CopyOut(const std::vector<std::uint8_t>& kit, std::size_t offset, std::uint8_t* buffer, std::size_t count) {
  // Zeroed first, so bytes past the kit's end need no further care. From a kit of 24210 bytes, the
  // 192-pixel slot at 24024 gets 186 bytes and six zeros.
  std::fill_n(buffer, count, std::uint8_t(0));
  if (offset < kit.size()) std::copy_n(kit.begin() + std::ptrdiff_t(offset), std::min(count, kit.size() - offset), buffer);
}

}  // namespace

void CopyKitPalette(const std::vector<std::uint8_t>& kit, RGBQUAD (&palette)[PaletteEntries]) {
  // The palette is filled as raw bytes, so the array must be exactly as large as the palette in
  // the file.
  static_assert(sizeof palette == KitPaletteBytes);
  CopyOut(kit, KitPaletteOffset, reinterpret_cast<std::uint8_t*>(palette), KitPaletteBytes);
}

std::vector<std::uint8_t> KitSlotBytes(const std::vector<std::uint8_t>& kit, const KitSlot& slot) {
  std::vector<std::uint8_t> pixels(std::size_t(slot.Width) * slot.Height);
  CopyOut(kit, std::size_t(slot.Offset), pixels.data(), pixels.size());
  return pixels;
}

namespace {

Outcome NotFshProblem() { return Refused(Problem::KitNotFsh, {std::string(KitSignature)}); }

}  // namespace

Outcome CheckKitContent(std::int64_t size, std::string_view head) {
  // Size is judged before signature, so a short file is reported as short whatever it begins with.
  // Both limits are themselves allowed.
  if (size < KitFileMinSize)
    return Refused(Problem::KitShorterThanKitFile, {std::to_string(size < 0 ? 0 : size), std::to_string(KitFileMinSize)});
  if (size > KitFileMaxSize)
    return Refused(Problem::KitLongerThanKitFile, {std::to_string(size), std::to_string(KitFileMaxSize)});
  // An exact comparison: head must be just the leading bytes, no longer than the signature.
  if (head != KitSignature) return NotFshProblem();
  return Done();
}

Outcome CheckFshSignature(const std::vector<std::uint8_t>& bytes) {
  // The size test guards std::equal, which would otherwise read past the end of a shorter vector.
  const bool fsh = bytes.size() >= KitSignature.size() &&
                   std::equal(KitSignature.begin(), KitSignature.end(), bytes.begin(),
                              [](char a, std::uint8_t b) { return std::uint8_t(a) == b; });
  return fsh ? Done() : NotFshProblem();
}

Outcome CheckKitBytes(const std::vector<std::uint8_t>& kit) {
  const std::size_t head = std::min(kit.size(), KitSignature.size());
  return CheckKitContent(static_cast<std::int64_t>(kit.size()),
                         std::string_view(reinterpret_cast<const char*>(kit.data()), head));
}

Outcome KitReadProblem(Outcome reason) { return Because(Refused(Problem::KitUnreadable), std::move(reason)); }
