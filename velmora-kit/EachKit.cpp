/*
 * Runs one piece of work over a list of kits and keeps going when one fails. EachKit counts the
 * kits as done, refused or stopped and passes the counts to SayBatchSummary. NamesAfterKits
 * derives the output names and refuses clashes.
 */
#include "velmora-kit/EachKit.h"

#include <filesystem>

#include "platform/Outcome.h"
#include "velmora-kit/FileNames.h"
#include "velmora-kit/StopSignals.h"

namespace kitcli {

namespace {

std::string Kits(int count) { return std::to_string(count) + (count == 1 ? " kit" : " kits"); }

}  // namespace

std::string StoppedText(const BatchWords& words) { return OutcomeText(Refused(Problem::NotBegunStopped, {words.NotDone})); }

bool EachKit(const QStringList& kits, const BatchWords& words, Console& console,
             const std::function<bool(const QString& kit)>& work) {
  int done = 0, refused = 0, stopped = 0;
  for (qsizetype i = 0; i < kits.size(); ++i) {
    // A stop is looked for between kits and never before the first. If it comes during the second
    // of five, the last three are reported as failed and counted as not begun.
    if (i > 0 && StopSignals::Asked()) {
      for (qsizetype rest = i; rest < kits.size(); ++rest, ++stopped) Fail(console, FileBytes(kits[rest]), StoppedText(words));
      break;
    }
    bool ok = false;
    // When work raises, ok stays false and the error is reported here. When work merely returns
    // false nothing is printed, so work has to call Fail itself.
    if (const Outcome raised = Guarded([&] { ok = work(kits[i]); }); !raised) Fail(console, FileBytes(kits[i]), OutcomeText(raised));
    ++(ok ? done : refused);
  }
  SayBatchSummary(int(kits.size()), {done, refused, stopped}, words, console);
  return done == kits.size();
}

void SayBatchSummary(int kits, const BatchCounts& counts, const BatchWords& words, Console& console) {
  // For a single kit its own messages are enough.
  if (kits <= 1) return;
  std::string summary = Kits(counts.Done) + " " + words.Done;
  if (counts.Refused) summary += ", " + std::to_string(counts.Refused) + " refused";
  if (counts.Stopped) summary += ", " + std::to_string(counts.Stopped) + " not begun (the command was stopped)";
  Tell(console, summary);
}

std::optional<QStringList> NamesAfterKits(const QStringList& kits, const Command& command, Console& console) {
  QStringList names;
  for (const QString& kit : kits) {
    // Folder and last extension are dropped, so "a/home.fsh" and "b/home.fsh" both give "home" and
    // are refused. The names keep the order of the kits.
    const QString name = ArgumentText(std::filesystem::path(FileBytes(kit)).stem().string());
    if (const qsizetype other = names.indexOf(name); other >= 0) {
      UsageError(command, FileBytes(kits[other]) + " and " + FileBytes(kit) + " would both write '" + FileBytes(name) +
                           "': give them one at a time",
                 console);
      return std::nullopt;
    }
    names << name;
  }
  return names;
}

}  // namespace kitcli
