#pragma once
// The rollback journal beside a kit while an export writes into it: the bytes the writes
// replace and the bytes they put there, on the disk before the kit's first byte is touched
// and removed once the kit is on the disk whole. A program killed or a machine stopped in
// between leaves it behind, and whoever opens the kit next puts the kit back with it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/Fsh.h"
#include "platform/FileStream.h"
#include "platform/Outcome.h"

inline constexpr std::string_view KitJournalSuffix = ".velmora-journal";

struct KitJournal {
  std::int64_t OriginalSize = 0;  // of the kit before the export
  std::int64_t WrittenSize = 0;   // and after it
  std::vector<KitRange> Original;  // what each range held before; zeros past the old end
  std::vector<KitRange> Written;   // what the export puts there
};

// "<kit>.velmora-journal", beside the file the name leads to: a kit reached through a
// symbolic link has its journal beside the kit itself, where a command that opens the kit
// by any of its names looks for it.
std::string KitJournalName(const std::string& kitName);

// The journal of writes that take the kit from original to written; when written is the
// shorter, the tail the file loses is in it too.
KitJournal MakeKitJournal(const std::vector<std::uint8_t>& original, const std::vector<std::uint8_t>& written,
                          const std::vector<KitRange>& writes);

std::vector<std::uint8_t> EncodeKitJournal(const KitJournal& journal);
// False for bytes that are not a whole journal: one whose writing was stopped, or another
// file's.
bool DecodeKitJournal(const std::vector<std::uint8_t>& bytes, KitJournal& journal);

struct TakenBack {
  std::int64_t Bytes = 0;         // bytes put back to what they held before the export, or cut
                                  // off where the export made the kit longer
  std::vector<std::uint8_t> Kit;  // the kit's bytes afterwards
};

// Puts back, in the open kit, each byte that still holds what the export wrote, and the
// kit's length when it is still the export's; a byte that holds anything else is another
// program's and stays. The kit is synced before this returns.
Outcome TakeBackKitWrites(TFileStream& kit, const KitJournal& journal, TakenBack& taken);
