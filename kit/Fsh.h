#pragma once
// The fixed layout of a kit file and the bytes each slot takes. A kit file is patched in
// place at these offsets, by the export's commit (kit/ExportPlan.h); nothing else in it is
// read or moved.

#include <array>
#include <optional>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/KitRange.h"
#include "platform/Bmp.h"
#include "platform/Outcome.h"

enum class KitImageType { Front = 0, Back = 1, Sleeve = 2 };
// By KitImageType: how files and commands name the images.
inline constexpr std::array<std::string_view, 3> KitImageNames = {"front", "back", "sleeve"};

struct KitSlot {
  KitImageType Type;
  int Level;  // 0 is full size; each level halves both sides
  std::uint32_t Width;
  std::uint32_t Height;
  std::int32_t Offset;  // of the first pixel, from the start of the file
};

inline constexpr int KitLevels = 3;

// Rows are grouped by image type, largest level first.
inline constexpr std::array<KitSlot, 9> KitLayout = {{
    {KitImageType::Front, 0, 100, 100, 104},
    {KitImageType::Front, 1, 50, 50, 18760},
    {KitImageType::Front, 2, 25, 25, 23104},
    {KitImageType::Back, 0, 64, 64, 11560},
    {KitImageType::Back, 1, 32, 32, 21280},
    {KitImageType::Back, 2, 16, 16, 23752},
    {KitImageType::Sleeve, 0, 64, 48, 15672},
    {KitImageType::Sleeve, 1, 32, 24, 22320},
    {KitImageType::Sleeve, 2, 16, 12, 24024},
}};

// The end of the last slot: a kit file of this layout is at least this long.
inline constexpr std::int64_t KitFileMinSize = 24216;
// An export holds the whole kit file in memory; no kit comes near this.
inline constexpr std::int64_t KitFileMaxSize = std::int64_t(16) * 1024 * 1024;
inline constexpr std::string_view KitSignature = "SHPI";

// The three slots of one image type, level 0 first.
std::span<const KitSlot, KitLevels> KitSlots(KitImageType type);

void ReverseBytes(std::uint8_t* buffer, std::int32_t count);

// One call of the kit writer held as data, so that an export can know every byte it will
// write before it writes the first.
struct KitImageWrite {
  std::vector<std::uint8_t> Source;  // its size is the call's length
  std::int32_t Offset = 0;
  std::int32_t Width = 1;
  std::int32_t Pad = 0;
  bool Flip = false;
};

// Bytes to put into a kit file from Offset on: what one call of the writer puts there,
// worked out once.
struct KitRange {
  std::int32_t Offset = 0;
  std::vector<std::uint8_t> Bytes;
};

// The bytes that the writer puts at the offset: length / (width + pad) rows of width bytes,
// skipping pad source bytes ahead of each row; with flip the whole source is reversed first
// and each row again, which turns bottom-up BMP rows into top-down rows without row fill.
// False, with no rows, for a call outside what the callers keep to (width >= 1, pad >= 0,
// a length that is a whole multiple of width + pad).
bool KitImageRows(const std::uint8_t* source, std::int32_t length, std::int32_t width,
                  std::int32_t pad, bool flip, std::vector<std::uint8_t>& rows);

// The range that a call of the writer fills; none for a call outside what the callers keep
// to, which writes nothing.
std::optional<KitRange> KitImageRange(const KitImageWrite& write);
// The range put into the kit file's bytes in memory; a range past the end grows them, as it
// would grow the file.
void ApplyKitRange(std::vector<std::uint8_t>& kit, const KitRange& range);

// The kit palette and a slot's pixels (top row first) out of a kit file's bytes; whatever
// the bytes do not hold reads as 0.
void CopyKitPalette(const std::vector<std::uint8_t>& kit, RGBQUAD (&palette)[PaletteEntries]);
std::vector<std::uint8_t> KitSlotBytes(const std::vector<std::uint8_t>& kit, const KitSlot& slot);

// The export's checks of a kit file's content: it must hold every slot (KitFileMinSize
// bytes), be no longer than KitFileMaxSize, and begin with KitSignature. Refused with the
// problem in plain words otherwise.
Outcome CheckKitContent(std::int64_t size, std::string_view head);
Outcome CheckKitBytes(const std::vector<std::uint8_t>& kit);
// The signature check alone: refused for bytes that do not begin with KitSignature.
Outcome CheckFshSignature(const std::vector<std::uint8_t>& bytes);
// A kit file that the system would not read, for reason (the system's words, mostly).
Outcome KitReadProblem(Outcome reason);
