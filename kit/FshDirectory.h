#pragma once
// The FSH container's directory as a kit file states it, read only to report on the file:
// the export itself never reads it and writes at the fixed offsets of KitLayout.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/Fsh.h"

inline constexpr std::size_t FshHeaderBytes = 16;     // signature, size, count, tag
inline constexpr std::size_t FshEntryBytes = 8;       // name, offset of the entry's header
inline constexpr std::size_t FshNameBytes = 4;
inline constexpr std::size_t FshEntryHeaderBytes = 16;  // code, next block, width, height, ...

struct FshEntry {
  std::string Name;        // four bytes as stored
  std::uint32_t Offset;    // of the entry's 16-byte header
  // From that header; none when the header lies outside the file.
  std::optional<std::uint8_t> Code;
  std::optional<std::uint16_t> Width;
  std::optional<std::uint16_t> Height;
};

struct FshDirectory {
  std::string Signature;     // the first four bytes as stored
  std::uint32_t StatedSize = 0;
  std::uint32_t StatedCount = 0;
  std::string Tag;
  // The entries the file holds: no more than the stated count, nor than fit in the file.
  std::vector<FshEntry> Entries;
};

// Reads what the bytes state; bytes too short for the header give empty fields.
FshDirectory ReadFshDirectory(const std::vector<std::uint8_t>& kit);

// "front-100x100": how files and reports name a slot.
std::string KitSlotName(const KitSlot& slot);

// The first slot of KitLayout for which no entry's header starts FshEntryHeaderBytes before
// the slot with the slot's width and height; none when every image stands where the layout
// expects it.
std::optional<KitSlot> FirstMisplacedSlot(const FshDirectory& directory);
