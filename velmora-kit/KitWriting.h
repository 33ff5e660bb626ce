#pragma once
// What the commands that write into kits (export, import, palette --set) share: --dry-run,
// --force and --backup, the wait for a kit another program holds, and the lines that say
// what became of each kit.

#include <QCommandLineParser>

#include <optional>
#include <string>

#include "kit/KitWrite.h"
#include "velmora-kit/CommandLine.h"

namespace kitcli {

// --backup[=simple|numbered], as each of them takes it.
OptionEntry BackupOption();

// The command's --dry-run, --force and --backup (its options must hold them); none after a
// usage error.
std::optional<KitWriteOrder> KitWriteOrderOf(const QCommandLineParser& parser, const Command& command,
                                             Console& console);

// The order for the command writer (a notice after a stop names it).
KitWriteOrder Writing(KitWriteOrder order, KitWriter writer);

// The wait for a kit another program holds, telling on standard error, once, whom it waits
// for; readers and writers alike.
KitLockWait TellingWait(const std::string& kit, Console& console);

// The order for one kit, telling on standard error when it waits for another program.
KitWriteOrder OrderFor(const std::string& kit, KitWriteOrder order, Console& console);

struct KitWriteWords {
  const char* NotDone;  // "Not exported"
  const char* Verb;     // "export", as in "give --force to export into it all the same"
};

// Tells what a stopped write put back, reports a refusal or failure about the kit, or says
// what was written (described), or would be, or that the kit already held it; a backup is
// named in the line. True when the kit was done.
bool SayKitWrite(const std::string& kit, const KitWriteReport& report, const std::string& described, bool dryRun,
                 const KitWriteWords& words, Console& console);

}  // namespace kitcli
