/*
 * Takes one kit from opening to commit, with the caller's prepare working out the writes in
 * between. The first step that fails ends the run with its reason in the report, and what earlier
 * steps found stays there.
 */
#include "kit/KitWrite.h"

#include "kit/FshDirectory.h"
#include "kit/KitCommit.h"
#include "kit/KitExport.h"

KitWriteReport WriteIntoKit(const std::string& name, const KitWriteOrder& order, const KitWritesPrepare& prepare) {
  KitWriteReport report;
  KitFile kit;
  kit.Writer = order.Writer;
  const Outcome opened = OpenKit(name, KitAccess::Export, kit, order.Wait);
  report.Notice = kit.Notice;
  if (!opened) {
    report.Result = KitRefusal(name, opened);
    return report;
  }
  report.Opened = true;
  if (const auto misplaced = FirstMisplacedSlot(ReadFshDirectory(kit.Bytes)); misplaced && !order.Force) {
    report.Misplaced = misplaced;
    report.Result = MisplacedProblem(*misplaced);
    return report;
  }
  // prepare works on a copy, so that kit.Bytes still holds the state found for the comparison
  // below.
  std::vector<std::uint8_t> result = kit.Bytes;
  std::vector<KitRange> writes;
  report.Result = Guarded([&] { return prepare(kit, result, writes); });
  if (!report.Result) return report;
  report.ChangedBytes = ChangedBytes(kit.Bytes, result);
  // A kit that already holds what the command would write is left untouched, unsaved too.
  if (report.ChangedBytes == 0) return report;
  if (order.Backup) {
    if (order.DryRun) {
      // A dry run gives the name without making the backup.
      report.BackupName = KitBackupName(name, *order.Backup);
      return report;
    }
    // The kit as stored, on the disk under its backup's name before the first byte changes.
    if (Outcome saved = BackUpKit(name, kit.Stored, *order.Backup, report.BackupName); !saved) {
      report.Result = NotWritten(name, Because(Failed(Problem::BackupNotMade, {report.BackupName}), saved));
      // Cleared once the message has used it, so that the report names no backup where none was
      // made.
      report.BackupName.clear();
      return report;
    }
  }
  if (order.DryRun) return report;
  report.Result = CommitKitWrites(kit, writes, result);
  return report;
}

Outcome MisplacedProblem(const KitSlot& slot) { return Refused(Problem::KitMisplaced, {KitSlotName(slot)}); }
