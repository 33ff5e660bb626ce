#pragma once
// Puts an export's writes into its kit so that the file ends either exactly as it was or
// completely written: the journal of the writes goes on the disk first, then the writes,
// which are synced and read back; on any failure or difference, each byte the export wrote
// is taken back where the file still holds it, and the message says what the file holds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "kit/KitFile.h"
#include "kit/Qfs.h"
#include "platform/Outcome.h"

// Writes the ranges into kit, opened for export, whose bytes they turn into expected. A
// file that another program changed since it was opened is not written at all. Done when
// the file holds expected on the disk; failed when nothing of the export stayed in it;
// damaged when taking the writes back failed too, and the journal is kept for the next
// opening to put them back.
Outcome CommitKitWrites(KitFile& kit, const std::vector<KitRange>& writes, const std::vector<std::uint8_t>& expected);

// The checks and words of a commit for a writer that reaches the file by other means (the
// browser page writes through the browser's file API), so that it tells the user what the
// window tells.
// Why the bytes read back (foundSize bytes long; found may hold fewer) are not those
// written, failed; done when they are.
Outcome ReadBackDifference(const std::vector<std::uint8_t>& found, std::int64_t foundSize,
                               const std::vector<std::uint8_t>& wanted);
// The file's bytes for a kit's bytes: the same, or packed again in the form the file was
// found in (packed, from KitOfStoredBytes); failed as a commit that wrote nothing when they
// cannot be packed so.
Outcome StoredKitBytes(const std::string& kitName, const std::vector<std::uint8_t>& kit,
                       const std::optional<QfsForm>& packed, std::vector<std::uint8_t>& stored);
// Failed before anything was written, for reason.
Outcome NotWritten(const std::string& kitName, Outcome reason);
// Failed for why, with the file holding its original bytes again.
Outcome LeftAsItWas(const std::string& kitName, Outcome why);
// Damaged: failed for why, and putting the original bytes back failed too for putBackWhy;
// the original bytes are kept in keptIn. The journal's kind says that the next opening
// puts them back.
Outcome KitDamaged(Problem kind, const std::string& kitName, Outcome why, const Outcome& putBackWhy,
                   const std::string& keptIn);

// The number of bytes in which two states of a kit file differ, a length change included.
std::int64_t ChangedBytes(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after);
