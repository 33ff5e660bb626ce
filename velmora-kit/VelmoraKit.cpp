/*
 * Runs one command line from start to exit status. RunVelmoraKit sets up the stop signals, lets
 * Dispatch answer the program's own options or find and run a command, and then checks that the
 * output was really written. The command table is the one list behind the lookup, the spelling
 * guess and the program's help, so a command added there appears in all three.
 */
#include "velmora-kit/VelmoraKit.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/Outcome.h"
#include "velmora-kit/Commands.h"
#include "velmora-kit/FileNames.h"
#include "velmora-kit/HelpText.h"
#include "velmora-kit/Printable.h"
#include "velmora-kit/StopSignals.h"

#ifndef VELMORA_VERSION
// Stands in when the build defines no version.
#define VELMORA_VERSION "unknown"
#endif

namespace kitcli {

namespace {

constexpr int CommandColumn = 16;

// The match is exact and case-sensitive; null means no such command.
const Command* Find(const QString& name) {
  for (const Command* command : CommandTable())
    if (name == command->Name) return command;
  return nullptr;
}

int UnknownCommand(const QString& first, Console& console) {
  if (first.isEmpty()) {
    console.err << ProgramName << ": no command given\n";
  } else {
    std::vector<std::string> names;
    for (const Command* command : CommandTable()) names.push_back(command->Name);
    const std::string typed = FileBytes(first);
    console.err << ProgramName << ": '" << Printable(typed) << "' is not a command.";
    if (const auto guess = Closest(typed, names)) console.err << " Did you mean '" << *guess << "'?";
    console.err << " See '" << ProgramName << " --help'.\n";
  }
  console.err << ProgramUsage() << "\n";
  return ExitUsage;
}

int Dispatch(const QStringList& arguments, Console& console) {
  // Drops the program's name but keeps the command's, which ParseCommand receives as the first
  // entry. value(0) gives an empty string when nothing was typed, and that ends in UnknownCommand.
  const QStringList rest = arguments.mid(1);
  const QString first = rest.value(0);
  if (first == "-h" || first == "--help" || first == "help") {
    PrintProgramHelp(console.out);
    return ExitDone;
  }
  if (first == "--version") {
    console.out << ProgramName << " " << VELMORA_VERSION << "\n";
    return ExitDone;
  }
  const Command* command = Find(first);
  if (!command) return UnknownCommand(first, console);
  QCommandLineParser parser;
  // A value here is a finished exit status, so the command itself is not run.
  if (const auto done = ParseCommand(parser, *command, rest, console)) return *done;
  return command->Run(*command, parser, console);
}

}  // namespace

const std::vector<const Command*>& CommandTable() {
  // Made at the first call, so it does not depend on the order in which files initialise their
  // globals. Its order is the order of the help.
  static const std::vector<const Command*> table = {&InfoCommand(),  &ExtractCommand(), &PaletteCommand(),
                                                        &ShowCommand(), &ExportCommand(),  &ImportCommand()};
  return table;
}

QStringList ArgumentsOf(const std::vector<std::string>& arguments) {
  QStringList texts;
  for (const std::string& argument : arguments) texts << ArgumentText(argument);
  return texts;
}

std::string ProgramUsage() {
  return std::string("usage: ") + ProgramName + " <command> [<options>] KIT...\n" + "       " + ProgramName +
         " --help | --version | <command> --help";
}

void PrintProgramHelp(std::ostream& out) {
  out << ProgramUsage() << "\n\n";
  for (const std::string& line :
       Fill("Looks inside Velmora's kit files (FSH), takes their pictures out and puts them back, and exports "
            "pictures into them as the window does.",
            HelpWidth, 0, 0))
    out << line << "\n";
  out << "\nCommands:\n";
  for (const Command* command : CommandTable()) {
    const std::string name = std::string("    ") + command->Name;
    // Pads the name to the summary column: "    show" is 8 characters long and gets 8 spaces. An
    // indented name has to stay shorter than the column.
    out << name << std::string(std::size_t(CommandColumn - int(name.size())), ' ');
    const auto lines = Fill(command->Summary, HelpWidth, CommandColumn, CommandColumn);
    for (std::size_t i = 0; i < lines.size(); ++i) out << (i ? "\n" : "") << lines[i];
    out << "\n";
  }
  out << "\nEvery command takes -q (errors only), -v (what each step did) and -h.\n"
      << "See '" << ProgramName << " <command> --help' for a command's options.\n";
}

int RunVelmoraKit(const QStringList& arguments, Console& console) {
  // Declared first so that the handlers stay in place until the output has been flushed and
  // checked.
  StopSignals stops;
  // Stays a failure unless Dispatch returns a status of its own.
  int status = ExitFailed;
  // Whatever a command raises is said in the engine's words, about the program.
  if (const Outcome raised = Guarded([&] { status = Dispatch(arguments, console); }); !raised) {
    console.err << ProgramName << ": " << Printable(OutcomeText(raised)) << '\n';
    status = ExitFailed;
  }
  // Buffered text can fail as late as this, for example on a full disk. The flush brings that out
  // while the status can still change, and before standard error is flushed, since the message
  // goes there.
  console.out.flush();
  if (!console.out) {
    // The error number may not be known; 0 then selects the general wording.
    const int error = console.outError ? *console.outError : 0;
    console.err << ProgramName << ": Cannot write to standard output: "
                << (error ? std::generic_category().message(error) : std::string("the write failed")) << ".\n";
    status = ExitFailed;
  }
  console.err.flush();
  // With standard error broken, the exit status is the only way left to tell of it.
  if (!console.err) status = ExitFailed;
  return status;
}

}  // namespace kitcli
