#pragma once
// A backup of a kit before a command writes into it, named as GNU tools name theirs: "KIT~",
// or "KIT.~1~", "KIT.~2~", ... one past the highest number there.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Outcome.h"

enum class KitBackupStyle { Simple, Numbered };

// The name a backup of kit takes now.
std::string KitBackupName(const std::string& kit, KitBackupStyle style);

// Writes bytes, the kit as it is before the command writes, as its backup, on the disk with
// its name before this returns; a simple backup replaces the one before it whole or not at
// all. The name it took goes to backupName.
Outcome BackUpKit(const std::string& kit, const std::vector<std::uint8_t>& bytes, KitBackupStyle style,
                  std::string& backupName);
