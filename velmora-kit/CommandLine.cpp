#include "velmora-kit/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "kit/Fsh.h"

namespace kitcli {

namespace {

constexpr int HelpColumn = 24;

QCommandLineOption HelpOption() {
  return QCommandLineOption(QStringList{"h", "help"}, "show this help");
}

std::string OptionNames(const QCommandLineOption& option) {
  std::string names;
  for (const QString& name : option.names()) {
    if (!names.empty()) names += ", ";
    names += (name.size() == 1 ? "-" : "--") + name.toStdString();
  }
  if (!option.valueName().isEmpty()) names += " " + option.valueName().toStdString();
  return names;
}

}  // namespace

void Fail(Console& console, const std::string& subject, const std::string& text) {
  console.err << Printable(subject) << ": " << Printable(text) << '\n';
  console.failed = true;
}

QStringList KitImageChoices() {
  QStringList names;
  for (const std::string_view name : KitImageNames) names << QString::fromLatin1(name.data(), qsizetype(name.size()));
  return names;
}

int Status(const Console& console) { return console.failed ? ExitFailed : ExitDone; }

std::string Printable(const std::string& text) {
  std::string shown;
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    } else {
      shown += char(c);
    }
  }
  return shown;
}

std::string UsageLine(const CommandHelp& help) {
  return std::string("usage: ") + ProgramName + " " + help.name + " " + help.synopsis;
}

void PrintCommandHelp(const CommandHelp& help, const std::vector<QCommandLineOption>& options,
                      std::ostream& out) {
  out << UsageLine(help) << "\n\n" << help.details << "\n\n";
  std::vector<QCommandLineOption> all = options;
  all.push_back(HelpOption());
  for (const QCommandLineOption& option : all) {
    const std::string names = OptionNames(option);
    out << "    " << names;
    if (int(names.size()) + 4 < HelpColumn)
      out << std::string(std::size_t(HelpColumn - 4 - int(names.size())), ' ');
    else
      out << "\n" << std::string(HelpColumn, ' ');
    out << option.description().toStdString() << '\n';
  }
}

int UsageError(const CommandHelp& help, const std::string& text, Console& console) {
  console.err << ProgramName << " " << help.name << ": " << Printable(text) << '\n'
              << UsageLine(help) << '\n';
  return ExitUsage;
}

std::optional<int> ParseCommand(QCommandLineParser& parser, const CommandHelp& help,
                                const std::vector<QCommandLineOption>& options,
                                const QStringList& arguments, Console& console) {
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
  for (const QCommandLineOption& option : options) parser.addOption(option);
  const QCommandLineOption helpOption = HelpOption();
  parser.addOption(helpOption);
  QStringList withProgram = arguments;
  withProgram.prepend(ProgramName);
  if (!parser.parse(withProgram)) return UsageError(help, parser.errorText().toStdString(), console);
  if (parser.isSet(helpOption)) {
    PrintCommandHelp(help, options, console.out);
    return ExitDone;
  }
  return std::nullopt;
}

std::optional<QString> Choice(const QCommandLineParser& parser, const QString& option,
                              const QStringList& choices, const CommandHelp& help, Console& console) {
  const QStringList values = parser.values(option);
  if (values.size() > 1) {
    UsageError(help, "--" + option.toStdString() + " is given more than once", console);
    return std::nullopt;
  }
  if (values.isEmpty()) return QString();
  if (!choices.contains(values.first())) {
    UsageError(help, "--" + option.toStdString() + " takes " + choices.join('|').toStdString() +
                         ", not '" + values.first().toStdString() + "'",
               console);
    return std::nullopt;
  }
  return values.first();
}

std::optional<int> Number(const QCommandLineParser& parser, const QString& option, int fallback,
                          int low, int high, const CommandHelp& help, Console& console) {
  if (!parser.isSet(option)) return fallback;
  bool ok = false;
  const int value = parser.value(option).toInt(&ok);
  if (!ok || value < low || value > high) {
    UsageError(help, "--" + option.toStdString() + " takes a whole number from " + std::to_string(low) +
                         " to " + std::to_string(high) + ", not '" + parser.value(option).toStdString() + "'",
               console);
    return std::nullopt;
  }
  return value;
}

}  // namespace kitcli
