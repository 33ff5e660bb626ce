#pragma once
// A command's work on several kits: one kit at a time, each on its own, and a stop signal
// honoured between two kits.

#include <QString>
#include <QStringList>

#include <functional>

#include "velmora-kit/CommandLine.h"

namespace kitcli {

struct BatchWords {
  const char* Done;     // "exported", as in "12 kits exported, 1 refused"
  const char* NotDone;  // "exported", as in "Not exported: the command was stopped."
};

// "Not exported: the command was stopped.", about a kit not begun.
std::string StoppedText(const BatchWords& words);

// Runs work on each kit in turn; work reports its own refusals and says whether the kit
// was done. Whatever work raises is reported about the kit in the engine's words. Once a
// stop is asked for, the kit in progress is finished and the others are reported as
// stopped; the first kit is always done, since the command has begun with it. After more
// than one kit, a summary line on standard error. True when every kit was done.
bool EachKit(const QStringList& kits, const BatchWords& words, Console& console,
             const std::function<bool(const QString& kit)>& work);

struct BatchCounts {
  int Done = 0, Refused = 0, Stopped = 0;
};

// After more than one kit, the line on standard error that counts them.
void SayBatchSummary(int kits, const BatchCounts& counts, const BatchWords& words, Console& console);

// The names that outputs named after the kits take ("home" for home.fsh); none after a
// usage error, when two kits would write the same output.
std::optional<QStringList> NamesAfterKits(const QStringList& kits, const Command& command, Console& console);

}  // namespace kitcli
