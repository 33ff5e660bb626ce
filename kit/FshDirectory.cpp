/*
 * Reads the directory that a kit file states and compares it with the fixed layout.
 * ReadFshDirectory limits what it takes by the bytes present, not by the stated numbers alone, and
 * FirstMisplacedSlot then looks for an entry to match each slot of KitLayout.
 */
#include "kit/FshDirectory.h"

#include <algorithm>

#include "platform/ByteOrder.h"

namespace {

std::uint32_t Little(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
  return ReadLittle(bytes.data(), bytes.size(), at, count);
}

std::string Chars(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count) {
  // Gives nothing rather than part of a field.
  if (at + count > bytes.size()) return {};
  return std::string(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + count));
}

// Where the fields of an entry header sit.
constexpr std::size_t CodeAt = 0, WidthAt = 4, HeightAt = 6;

}  // namespace

FshDirectory ReadFshDirectory(const std::vector<std::uint8_t>& kit) {
  FshDirectory directory;
  if (kit.size() < FshHeaderBytes) return directory;
  directory.Signature = Chars(kit, 0, 4);
  directory.StatedSize = Little(kit, 4, 4);
  directory.StatedCount = Little(kit, 8, 4);
  directory.Tag = Chars(kit, 12, 4);
  // Keeps a wrong stated count from running past the file: 48 bytes have room for (48 - 16) / 8 =
  // 4 entries, even if nine are stated.
  const std::size_t fits = (kit.size() - FshHeaderBytes) / FshEntryBytes;
  const std::size_t count = std::min<std::size_t>(directory.StatedCount, fits);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = FshHeaderBytes + i * FshEntryBytes;
    FshEntry entry{Chars(kit, at, FshNameBytes), Little(kit, at + FshNameBytes, 4), {}, {}, {}};
    // An entry whose header does not fit wholly in the file is still listed, with these three
    // fields empty.
    if (std::size_t(entry.Offset) + FshEntryHeaderBytes <= kit.size()) {
      entry.Code = kit[entry.Offset + CodeAt];
      entry.Width = std::uint16_t(Little(kit, entry.Offset + WidthAt, 2));
      entry.Height = std::uint16_t(Little(kit, entry.Offset + HeightAt, 2));
    }
    directory.Entries.push_back(std::move(entry));
  }
  return directory;
}

std::string KitSlotName(const KitSlot& slot) {
  return std::string(KitImageNames[static_cast<int>(slot.Type)]) + "-" + std::to_string(slot.Width) +
         "x" + std::to_string(slot.Height);
}

std::optional<KitSlot> FirstMisplacedSlot(const FshDirectory& directory) {
  for (const KitSlot& slot : KitLayout) {
    const bool found = std::any_of(directory.Entries.begin(), directory.Entries.end(), [&](const FshEntry& e) {
      // Names, codes and the order of entries play no part. The front's first slot at 104 needs an
      // entry at offset 88 stating 100 by 100. Empty sizes equal no number, so an entry without a
      // readable header never matches.
      return std::int64_t(e.Offset) + std::int64_t(FshEntryHeaderBytes) == slot.Offset && e.Width == slot.Width &&
             e.Height == slot.Height;
    });
    if (!found) return slot;
  }
  return std::nullopt;
}
