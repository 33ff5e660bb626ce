#pragma once
// One kit written by a command, in the order every command that writes a kit keeps: the kit
// opened and locked (a stopped write put back first), its directory checked against the
// fixed layout, the writes worked out on its bytes, a backup when asked, and the
// all-or-nothing write, which a kit that would not change does without.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/Fsh.h"
#include "kit/KitBackup.h"
#include "kit/KitFile.h"
#include "platform/Outcome.h"

struct KitWriteOrder {
  bool Force = false;   // write into a kit whose directory disagrees with the fixed layout
  bool DryRun = false;  // work out the writes and write nothing
  KitLockWait Wait{};
  std::optional<KitBackupStyle> Backup;  // the kit as stored, kept before it is written
  KitWriter Writer = KitWriter::Export;  // the command, as a notice after a stop names it
};

struct KitWriteReport {
  Outcome Result;                    // done, or why not in the user's words
  bool Opened = false;               // the kit passed the checks of its opening
  std::optional<KitSlot> Misplaced;  // refused for its directory at this slot
  std::string Notice;                // a stopped write put back first
  std::int64_t ChangedBytes = 0;     // of the kit as it was
  std::string BackupName;            // the backup written, or that a dry run would write
};

// Works out the writes on result, which holds the kit's bytes as found (kit.Bytes) and ends
// as the writes leave it; not done when nothing may be written, with the reason.
using KitWritesPrepare =
    std::function<Outcome(const KitFile& kit, std::vector<std::uint8_t>& result, std::vector<KitRange>& writes)>;

KitWriteReport WriteIntoKit(const std::string& name, const KitWriteOrder& order, const KitWritesPrepare& prepare);

// Why a kit whose directory puts slot elsewhere is not written without being told to:
// "the file's directory does not put front-100x100 where the fixed layout expects it".
Outcome MisplacedProblem(const KitSlot& slot);
