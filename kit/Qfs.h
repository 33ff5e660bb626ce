#pragma once
// QFS (RefPack), the LZ77 compression that some kit files are stored in. A stream is a
// header (a flag byte, the magic byte, big-endian size fields) and a run of commands, each
// of which copies 0 to 112 bytes of itself to the output and may then repeat bytes already
// put out. A kit read from such a file is unpacked, patched and packed again in the form
// it was found in.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Outcome.h"

// The first byte: always QfsBaseFlags, with either or both of the other two.
inline constexpr std::uint8_t QfsBaseFlags = 0x10;
// A packed-size field stands between the magic and the unpacked size; readers skip it.
inline constexpr std::uint8_t QfsPackedSizeFlag = 0x01;
// Size fields of 4 bytes instead of 3.
inline constexpr std::uint8_t QfsWideSizesFlag = 0x80;
inline constexpr std::uint8_t QfsMagic = 0xFB;
inline constexpr std::size_t QfsMagicAt = 1;
inline constexpr std::size_t QfsNarrowSizeBytes = 3;
inline constexpr std::size_t QfsWideSizeBytes = 4;

// A command that repeats earlier output: the lowest first byte of its kind, how many bytes
// it takes in the stream, and the lengths and distances (1 = the byte just put out) it can
// state. Each kind's first bytes run up to the next kind's.
struct QfsCopyCommand {
  std::uint8_t First;
  std::size_t Bytes;
  std::uint32_t MinLength;
  std::uint32_t MaxLength;
  std::uint32_t MaxDistance;
};
inline constexpr QfsCopyCommand QfsShortCopy{0x00, 2, 3, 10, 1024};
inline constexpr QfsCopyCommand QfsMediumCopy{0x80, 3, 4, 67, 16384};
inline constexpr QfsCopyCommand QfsLongCopy{0xC0, 4, 5, 1028, 128 * 1024};
// 0xE0-0xFB: a run of 4 to 112 literal bytes, in steps of 4, and nothing else.
inline constexpr std::uint8_t QfsLiteralRunCommand = 0xE0;
inline constexpr std::uint32_t QfsLiteralRunStep = 4;
inline constexpr std::uint32_t QfsMaxLiteralRun = 112;
// 0xFC-0xFF: the end of the stream, with 0 to 3 last literal bytes.
inline constexpr std::uint8_t QfsStopCommand = 0xFC;
// The literal bytes that a copy command or the stop command carries ahead of its work.
inline constexpr std::uint32_t QfsMaxCarriedLiterals = 3;

// The header a stream was found with, so that it can be packed again the same way.
struct QfsForm {
  std::uint8_t Flags = QfsBaseFlags;
  // With QfsPackedSizeFlag: whether the field was the length of the whole stream or of
  // the commands after the header. Readers never use it; it is only written back alike.
  bool PackedSizeCountsHeader = true;
  // The fields as the header stated them (PackedSize is 0 without the flag).
  std::uint32_t PackedSize = 0;
  std::uint32_t UnpackedSize = 0;
};

// True when bytes begin with a header of one of the four forms.
bool IsQfs(std::span<const std::uint8_t> bytes);
// The header's length for the given flag byte; 0 for a byte of none of the four forms.
std::size_t QfsHeaderBytes(std::uint8_t flags);

// Unpacks a whole stream. Every length and distance is checked against the stream left,
// the output so far and the declared size before anything is copied; nothing is allocated
// beyond the declared size, which must not exceed maxUnpacked and must be within what the
// stream's length can produce. Bytes after the stop command are ignored, and a stream may
// end without one once every declared byte is out, as other readers allow. Refused, with
// unpacked empty, saying why in plain words ("its compressed data is damaged (...)", or
// that it is no QFS stream, or over the limit).
Outcome QfsUnpack(std::span<const std::uint8_t> stored, std::int64_t maxUnpacked, std::vector<std::uint8_t>& unpacked,
                  QfsForm& form);

// Packs bytes in the given form (its Flags and PackedSizeCountsHeader; the stated sizes are
// worked out anew). The same input gives the same stream on every run. Refused, with packed
// empty, for flags of none of the four forms or sizes too large for the form's fields.
Outcome QfsPack(std::span<const std::uint8_t> unpacked, const QfsForm& form, std::vector<std::uint8_t>& packed);
