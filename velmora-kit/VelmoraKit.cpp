#include "velmora-kit/VelmoraKit.h"

#include <string>

#include "velmora-kit/CommandLine.h"
#include "velmora-kit/Commands.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace kitcli {

namespace {

struct Command {
  const char* name;
  const char* summary;
  int (*run)(const QStringList& arguments, Console& console);
};

const Command Commands[] = {
    {"info", "look inside kit files", RunInfo},
    {"extract", "take a kit's images out as BMP or PNG pictures", RunExtract},
    {"palette", "write a kit's 256 colours as a GIMP or JASC palette", RunPalette},
    {"show", "draw a kit's images and palette into one PNG sheet", RunShow},
    {"export", "put pictures into kit files, as the window does", RunExport},
};

const std::string Usage = std::string("usage: ") + ProgramName + " <command> [<options>] KIT...\n" + "       " +
                          ProgramName + " --help | --version | <command> --help";

void PrintHelp(std::ostream& out) {
  out << Usage << "\n\nLooks inside Velmora's kit files (FSH), takes their pictures out, and exports\n"
      << "pictures into them as the window does.\n\nCommands:\n";
  for (const Command& command : Commands) {
    const std::string name = command.name;
    out << "    " << name << std::string(12 - name.size(), ' ') << command.summary << "\n";
  }
  out << "\nSee '" << ProgramName << " <command> --help' for a command's options.\n";
}

}  // namespace

int RunVelmoraKit(const QStringList& arguments, std::ostream& out, std::ostream& err) {
  Console console{out, err};
  const QStringList rest = arguments.mid(1);
  const QString first = rest.value(0);
  if (first == "-h" || first == "--help" || first == "help") {
    PrintHelp(out);
    return ExitDone;
  }
  if (first == "--version") {
    out << ProgramName << " " << VELMORA_VERSION << "\n";
    return ExitDone;
  }
  for (const Command& command : Commands)
    if (first == command.name) return command.run(rest, console);
  if (first.isEmpty())
    err << ProgramName << ": no command given\n";
  else
    err << ProgramName << ": '" << Printable(first.toStdString()) << "' is not a command. See '" << ProgramName
        << " --help'.\n";
  err << Usage << "\n";
  return ExitUsage;
}

}  // namespace kitcli
