#pragma once
// What every command of velmora-kit shares: one way to parse its arguments, one --help
// style, one way to report a file it could not do.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Seams.h"

namespace kitcli {

inline constexpr const char* ProgramName = "velmora-kit";

enum ExitStatus {
  ExitDone = 0,    // everything asked was done
  ExitFailed = 1,  // a file was refused or failed; the others were done
  ExitUsage = 2,   // the command line itself is wrong
};

// Where a command writes, and whether any of its files failed.
struct Console {
  std::ostream& out;
  std::ostream& err;
  bool failed = false;
};

// "subject: text" on standard error; the command will end with ExitFailed.
void Fail(Console& console, const std::string& subject, const std::string& text);
int Status(const Console& console);

// The image names as the options take them: front, back, sleeve.
QStringList KitImageChoices();

// A file name or other outside text made safe to print on a terminal: control characters
// are shown as \xNN rather than sent.
std::string Printable(const std::string& text);

struct CommandHelp {
  const char* name;      // "info"
  const char* synopsis;  // "[--json] KIT..."
  const char* summary;   // one sentence for the command list
  const char* details;   // a paragraph for the command's own --help
};


// Parses arguments (the command's name first) against options plus --help. Returns the
// exit status to end with at once (after --help, or a usage error already printed), or
// none when the command should run.
std::optional<int> ParseCommand(QCommandLineParser& parser, const CommandHelp& help,
                                const std::vector<QCommandLineOption>& options,
                                const QStringList& arguments, Console& console);

// Prints "velmora-kit NAME: text" and the command's usage line on standard error.
int UsageError(const CommandHelp& help, const std::string& text, Console& console);

// The value of option, which must be one of choices; none after a usage error.
std::optional<QString> Choice(const QCommandLineParser& parser, const QString& option,
                              const QStringList& choices, const CommandHelp& help, Console& console);

// The integer value of option within [low, high]; none after a usage error.
std::optional<int> Number(const QCommandLineParser& parser, const QString& option, int fallback,
                          int low, int high, const CommandHelp& help, Console& console);

std::string UsageLine(const CommandHelp& help);
void PrintCommandHelp(const CommandHelp& help, const std::vector<QCommandLineOption>& options,
                      std::ostream& out);

}  // namespace kitcli
