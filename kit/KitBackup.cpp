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

// The number of "<kit>.~N~" when name is one.
int BackupNumber(const std::string& name, const std::string& kitFile) {
  const std::string lead = kitFile + NumberedLead;
  if (name.size() <= lead.size() + 1 || name.compare(0, lead.size(), lead) != 0 || !name.ends_with(NumberedEnd))
    return 0;
  const std::string digits = name.substr(lead.size(), name.size() - lead.size() - 1);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(digits);
}

Outcome WriteSynced(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  TFileStream file(name, TFileMode::fmCreateNew);
  file.Write(bytes.data(), std::int64_t(bytes.size()));
  file.Sync();
  if (!file.Close()) {
    const std::string reason = file.ErrorText();
    if (!file.Missing()) RemoveFile(name);
    return Failed(reason);
  }
  return Done();
}

}  // namespace

std::string KitBackupName(const std::string& kit, KitBackupStyle style) {
  if (style == KitBackupStyle::Simple) return kit + SimpleSuffix;
  const std::filesystem::path path = FileSystemPath(kit);
  const std::string file = FileSystemName(path.filename());
  std::filesystem::path folder = path.parent_path();
  std::error_code error;
  int highest = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error))
    highest = std::max(highest, BackupNumber(FileSystemName(entry.path().filename()), file));
  return kit + NumberedLead + std::to_string(highest + 1) + NumberedEnd;
}

Outcome BackUpKit(const std::string& kit, const std::vector<std::uint8_t>& bytes, KitBackupStyle style,
                  std::string& backupName) {
  backupName = KitBackupName(kit, style);
  if (style == KitBackupStyle::Numbered) {
    if (Outcome written = WriteSynced(backupName, bytes); !written) return written;
    return SyncFolderOf(backupName);
  }
  // The old simple backup goes only once the new one is whole.
  const std::string part = backupName + PartSuffix;
  RemoveFile(part);
  if (Outcome written = WriteSynced(part, bytes); !written) return written;
  std::error_code error;
  std::filesystem::rename(FileSystemPath(part), FileSystemPath(backupName), error);
  if (error) {
    RemoveFile(part);
    return Failed(error.message());
  }
  return SyncFolderOf(backupName);
}
