#include "kit/KitBackup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/FileStream.h"

namespace {

constexpr const char* SimpleSuffix = "~";
constexpr const char* NumberedLead = ".~";
constexpr const char* NumberedEnd = "~";
constexpr const char* PartSuffix = ".velmora-part";
constexpr int MaxNumberDigits = 9;
constexpr int HighestNumber = 999999999;

// The number of "<kit>.~N~" when name is one.
int BackupNumber(const std::string& name, const std::string& kitFile) {
  const std::string lead = kitFile + NumberedLead;
  if (name.size() <= lead.size() + 1 || name.compare(0, lead.size(), lead) != 0 || !name.ends_with(NumberedEnd))
    return 0;
  const std::string digits = name.substr(lead.size(), name.size() - lead.size() - 1);
  if (digits.empty() || digits.size() > std::size_t(MaxNumberDigits) ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return std::stoi(digits);
}

// The highest backup number in the kit's folder; failed when the folder cannot be listed,
// which would hide the numbers taken.
Outcome HighestBackup(const std::string& kit, int& highest) {
  const std::filesystem::path path = FileSystemPath(kit);
  const std::string file = FileSystemName(path.filename());
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  std::error_code error;
  highest = 0;
  std::filesystem::directory_iterator entries(folder, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
    highest = std::max(highest, BackupNumber(FileSystemName(entries->path().filename()), file));
  if (error) return Failed(Problem::BackupFolderNotListed, {error.message()});
  return Done();
}

// What stands at name, when it is anything but a regular file or nothing.
std::string NotAFile(const std::string& name) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(FileSystemPath(name), error);
  if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) return {};
  if (std::filesystem::is_symlink(status)) return "a symbolic link";
  if (std::filesystem::is_directory(status)) return "a folder";
  if (std::filesystem::is_fifo(status)) return "a FIFO";
  return "not a regular file";
}

// Removes what a stopped backup left at part: a regular file of the user's. Anything else
// there is left, and in the way.
Outcome ClearPart(const std::string& part) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(FileSystemPath(part), error);
  if (!std::filesystem::exists(status)) return Done();
  TFileStream file(part, TFileMode::fmOpenReadNoLink);
  if (!std::filesystem::is_regular_file(status) || !file.Ok() ||
      (file.Owner() != NoUser && file.Owner() != CurrentUser()))
    return About(Failed(Problem::InTheWay), part);
  file.Close();
  return RemoveFile(part);
}

// The bytes under part, synced; nothing there when it fails.
Outcome WriteSynced(const std::string& part, const std::vector<std::uint8_t>& bytes) {
  if (Outcome cleared = ClearPart(part); !cleared) return cleared;
  TFileStream file(part, TFileMode::fmCreateNew);
  file.Write(bytes.data(), std::int64_t(bytes.size()));
  file.Sync();
  if (!file.Close()) {
    const std::string reason = file.ErrorText();
    if (!file.Missing()) RemoveFile(part);
    return SystemFailed(reason);
  }
  return Done();
}

}  // namespace

std::string KitBackupName(const std::string& kit, KitBackupStyle style) {
  if (style == KitBackupStyle::Simple) return kit + SimpleSuffix;
  int highest = 0;
  HighestBackup(kit, highest);
  return kit + NumberedLead + std::to_string(std::min(highest, HighestNumber - 1) + 1) + NumberedEnd;
}

Outcome BackUpKit(const std::string& kit, const std::vector<std::uint8_t>& bytes, KitBackupStyle style,
                  std::string& backupName) {
  backupName = kit + SimpleSuffix;
  if (style == KitBackupStyle::Numbered) {
    // Named by its pattern while no number can be given.
    int highest = 0;
    backupName = kit + NumberedLead + "N" + NumberedEnd;
    if (Outcome listed = HighestBackup(kit, highest); !listed) return listed;
    if (highest >= HighestNumber) return Failed(Problem::BackupNumbersUsed, {std::to_string(HighestNumber)});
    backupName = kit + NumberedLead + std::to_string(highest + 1) + NumberedEnd;
  }
  // A backup replaces only a backup: a file of its own, never what a link leads to.
  if (const std::string found = NotAFile(backupName); !found.empty())
    return Failed(Problem::BackupNotReplaced, {found});
  // Whole under a name of its own first, then under the backup's: a stop leaves no backup
  // cut short, and the one before stays until the new one is whole.
  const std::string part = backupName + PartSuffix;
  if (Outcome written = WriteSynced(part, bytes); !written) return written;
  Outcome named = Done();
  if (style == KitBackupStyle::Numbered) {
    // A number taken meanwhile, or hidden from the listing, is never written over.
    named = RenameNoReplace(part, backupName);
  } else {
    std::error_code error;
    std::filesystem::rename(FileSystemPath(part), FileSystemPath(backupName), error);
    if (error) named = SystemFailed(error.message());
  }
  if (!named) {
    RemoveFile(part);
    return named;
  }
  return SyncFolderOf(backupName);
}
