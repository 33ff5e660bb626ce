/*
 * Turns the shared write options into a KitWriteOrder and puts the result of each write into
 * words. A command reads its options once with KitWriteOrderOf, then derives an order for each kit
 * through Writing and OrderFor, which work on copies. After the write, SayKitWrite turns the
 * report into lines and a single yes or no.
 */
#include "velmora-kit/KitWriting.h"

namespace kitcli {

namespace {

const QString NumberedBackups = "numbered";

}  // namespace

OptionEntry BackupOption() {
  return {nullptr, "backup", "CONTROL",
          "first keep the kit as it was in KIT~ (simple, the default) or KIT.~1~, KIT.~2~, ... (numbered)",
          ValueKind::Word, {"simple", "numbered"}, ValueRule::Optional};
}

std::optional<KitWriteOrder> KitWriteOrderOf(const QCommandLineParser& parser, const Command& command,
                                             Console& console) {
  const auto backup = Choice(parser, command, "backup", console);
  if (!backup) return std::nullopt;
  KitWriteOrder order;
  order.DryRun = parser.isSet("dry-run");
  order.Force = parser.isSet("force");
  // An empty choice leaves Backup at the order's own default.
  if (!backup->isEmpty())
    order.Backup = *backup == NumberedBackups ? KitBackupStyle::Numbered : KitBackupStyle::Simple;
  return order;
}

KitWriteOrder Writing(KitWriteOrder order, KitWriter writer) {
  order.Writer = writer;
  return order;
}

KitLockWait TellingWait(const std::string& kit, Console& console) {
  // The callback keeps its own copy of the kit's name but only a reference to the console, so the
  // console must outlive every order or wait that holds it.
  return {KitLockWaitMilliseconds, [kit, &console](const std::string& holder) {
            Tell(console, kit + ": waiting for " + (holder.empty() ? std::string("another program") : holder) +
                              " to finish with it");
          }};
}

KitWriteOrder OrderFor(const std::string& kit, KitWriteOrder order, Console& console) {
  order.Wait = TellingWait(kit, console);
  return order;
}

bool SayKitWrite(const std::string& kit, const KitWriteReport& report, const std::string& described, bool dryRun,
                 const KitWriteWords& words, Console& console) {
  // The order matters: the notice is told whatever follows, and a misplaced directory is reported
  // in its own words, with the command's verb, before the general result is looked at.
  if (!report.Notice.empty()) Tell(console, report.Notice);
  if (report.Misplaced) {
    Outcome misplaced = Because(OutcomeKind::Refused, Problem::MisplacedForce, MisplacedProblem(*report.Misplaced));
    misplaced.Values = {words.NotDone, words.Verb};
    Fail(console, kit, OutcomeText(misplaced));
    return false;
  }
  if (!report.Result) {
    Fail(console, kit, OutcomeText(report.Result));
    return false;
  }
  const std::string backup = report.BackupName.empty() ? std::string() : " (backup: " + report.BackupName + ")";
  // A dry run comes first so that it is never worded as a write: with no differing bytes it says
  // that 0 bytes would change, not that nothing was written.
  if (dryRun) {
    Say(console, kit + ": would write " + described + "; " + std::to_string(report.ChangedBytes) +
                     " bytes of the file would change" + backup);
  } else if (report.ChangedBytes == 0) {
    Say(console, kit + ": nothing written: it already holds " + described + " as given");
  } else {
    Note(console, kit, std::to_string(report.ChangedBytes) + " bytes changed, put on the disk and read back");
    Say(console, kit + ": wrote " + described + backup);
  }
  return true;
}

}  // namespace kitcli
