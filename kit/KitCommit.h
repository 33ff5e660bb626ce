#pragma once
// Puts an export's writes into its kit so that the file ends either exactly as it was or
// completely written: the journal of the writes goes on the disk first, then the writes,
// which are synced and read back; on any failure or difference, each byte the export wrote
// is taken back where the file still holds it, and the message says what the file holds.

#include <cstdint>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "kit/KitFile.h"
#include "platform/Outcome.h"

// Writes the ranges into kit, opened for export, whose bytes they turn into expected. A
// file that another program changed since it was opened is not written at all. Done when
// the file holds expected on the disk; failed when nothing of the export stayed in it;
// damaged when taking the writes back failed too, and the journal is kept for the next
// opening to put them back.
Outcome CommitKitWrites(KitFile& kit, const std::vector<KitRange>& writes, const std::vector<std::uint8_t>& expected);

// The number of bytes in which two states of a kit file differ, a length change included.
std::int64_t ChangedBytes(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after);
