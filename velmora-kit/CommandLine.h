#pragma once
// What every command of velmora-kit shares: its table of options, one way to parse its
// arguments, one --help style, one way to report a file it could not do.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kitcli {

inline constexpr const char* ProgramName = "velmora-kit";
// Every --help, usage line and message of the parser fits in this many columns.
inline constexpr int HelpWidth = 80;

enum ExitStatus {
  ExitDone = 0,    // everything asked was done
  ExitFailed = 1,  // a file was refused or failed; the others were done
  ExitUsage = 2,   // the command line itself is wrong
};

struct ExitMeaning {
  int Status;
  const char* Text;
};
// What each exit status says, for the manual.
const std::vector<ExitMeaning>& ExitMeanings();

enum class Verbosity { Quiet, Normal, Verbose };

// Where a command reads and writes, and whether any of its files failed.
struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  int inDescriptor = -1;  // standard input's, read beside the stop signals; -1: read `in`
  const int* outError = nullptr;  // the system's error number of a failed write to `out`
  Verbosity verbosity = Verbosity::Normal;
  bool dataOnOut = false;  // standard output carries a file: lines about the work go to err
  bool failed = false;
};

// "subject: text" on standard error; the command will end with ExitFailed.
void Fail(Console& console, const std::string& subject, const std::string& text);
// A line about the work done, on standard output (standard error while standard output
// carries a file); not with --quiet.
void Say(Console& console, const std::string& line);
// "subject: text" on standard error with --verbose only: what a step did.
void Note(Console& console, const std::string& subject, const std::string& text);
// "hint: text" on standard error after a failure, not with --quiet: what to do about it on
// the command line. A line of its own, so that the failure's line stays the window's words.
void Hint(Console& console, const std::string& text);
// A line on standard error, not with --quiet: a note about the whole command.
void Tell(Console& console, const std::string& line);
int Status(const Console& console);

// What an option's value is, for the completion.
enum class ValueKind { None, Word, File, Folder, Number };

// How an option with a value takes it.
enum class ValueRule {
  Once,        // --name VALUE or --name=VALUE, no more than once
  Repeatable,  // as often as needed, the values kept in order
  Optional,    // --name alone or --name=VALUE, as GNU tools take an optional value
};

struct OptionEntry {
  const char* Short;  // "o", or null
  const char* Long;   // "output"
  const char* Value;  // "DIR"; null for an option without a value
  const char* Description;
  ValueKind Kind = ValueKind::None;
  std::vector<std::string> Choices = {};  // the words a Word takes; an Optional one's first when alone
  ValueRule Rule = ValueRule::Once;
};

struct Command;
using CommandRun = int (*)(const Command& command, const QCommandLineParser& parser, Console& console);

// A command as its help, its manual page, its completion and its parser see it.
struct Command {
  const char* Name;      // "info"
  const char* Synopsis;  // what follows "velmora-kit info"
  const char* Summary;   // one line for the list of commands
  const char* Details;   // paragraphs, apart by blank lines; wrapped when shown
  std::vector<OptionEntry> Options;  // its own; CommonOptions come with every command
  CommandRun Run;
};

// -q, -v and -h, which every command takes.
const std::vector<OptionEntry>& CommonOptions();

// The image names as the options take them: front, back, sleeve.
std::vector<std::string> KitImageChoices();

// Parses arguments (the command's name first) against the command's options. Returns the
// exit status to end with at once (after --help, or a usage error already printed), or none
// when the command should run; sets the console's verbosity.
std::optional<int> ParseCommand(QCommandLineParser& parser, const Command& command, const QStringList& arguments,
                                Console& console);

// Prints "velmora-kit NAME: text" and the command's usage on standard error.
int UsageError(const Command& command, const std::string& text, Console& console);

// The value of option, which must be one of its choices: empty when not given (an Optional
// one given alone takes its first choice), none after a usage error.
std::optional<QString> Choice(const QCommandLineParser& parser, const Command& command, const char* option,
                              Console& console);

// The integer value of option within [low, high]; none after a usage error.
std::optional<int> Number(const QCommandLineParser& parser, const Command& command, const char* option,
                          int fallback, int low, int high, Console& console);

// The command's KIT operands: at least one. "-" reads the kit from standard input, where
// the command takes it, and only as the one kit. None after a usage error.
std::optional<QStringList> KitOperands(const QCommandLineParser& parser, const Command& command, bool takesInput,
                                       Console& console);

// "--name" or "-n" and its value, for messages.
std::string OptionShown(const OptionEntry& option);

}  // namespace kitcli
