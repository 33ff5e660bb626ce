/*
 * Turns a command's option table into Qt parser options, parses the arguments and checks values,
 * and prints the lines a command says about its work. ParseCommand must run first: it fills the
 * parser that Choice, Number and KitOperands then read, and sets the verbosity that Say, Note,
 * Hint and Tell obey. An empty result from those three means that the usage error is already
 * printed. Failures of single files take another path: Fail marks the console, and Status turns
 * that mark into the exit status at the end.
 */
#include "velmora-kit/CommandLine.h"

#include <QRegularExpression>

#include <utility>

#include "kit/Fsh.h"
#include "velmora-kit/FileNames.h"
#include "velmora-kit/HelpText.h"
#include "velmora-kit/Printable.h"

namespace kitcli {

namespace {

// Qt's parser has no options whose value is optional: such an option is a flag to it, and
// "--name=VALUE" reaches it as the flag and VALUE for a hidden option of this name, which
// no argument can spell, since an argument's option name ends at its first space.
QString CarrierName(const OptionEntry& option) { return QString(option.Long) + " value"; }

// Gives one parser option, or two for an optional value: the visible flag and its hidden carrier.
// CarriedValues must split the arguments to match.
QList<QCommandLineOption> ParserOptions(const OptionEntry& option) {
  QStringList names;
  if (option.Short) names << option.Short;
  names << option.Long;
  if (!option.Value) return {QCommandLineOption(names, option.Description)};
  if (option.Rule != ValueRule::Optional) return {QCommandLineOption(names, option.Description, option.Value)};
  QCommandLineOption carrier(CarrierName(option), option.Description, option.Value);
  carrier.setFlags(QCommandLineOption::HiddenFromHelp);
  return {QCommandLineOption(names, option.Description), carrier};
}

// The arguments with each "--name=VALUE" of an option whose value is optional handed over
// as its flag and its hidden carrier.
QStringList CarriedValues(const Command& command, const QStringList& arguments) {
  QStringList handed;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // From "--" on everything is an operand, so the rest is copied as it stands, and a kit named
    // like an option keeps its name.
    if (argument == "--") {
      handed << arguments.mid(i);
      break;
    }
    bool carried = false;
    for (const OptionEntry& option : command.Options) {
      if (option.Rule != ValueRule::Optional) continue;
      for (const QString& dashes : {QString("--"), QString("-")}) {
        const QString lead = dashes + option.Long + "=";
        // Both dash forms are tried because ParseCommand lets a single dash start a long name. The
        // carried flag keeps an argument from being handed over twice.
        if (carried || !argument.startsWith(lead)) continue;
        // For an option "style", "--style=simple" becomes the three arguments "--style", "--style
        // value" and "simple". "--style=" hands over an empty value, which still counts as given.
        handed << dashes + option.Long << "--" + CarrierName(option) << argument.mid(lead.size());
        carried = true;
      }
    }
    if (!carried) handed << argument;
  }
  return handed;
}

const OptionEntry* Find(const Command& command, const char* name) {
  for (const OptionEntry& option : command.Options)
    if (std::string(option.Long) == name) return &option;
  return nullptr;
}

// The argument as typed that Qt's parser names (without its dashes) as unknown.
std::string Typed(const QString& unknown, const QStringList& arguments) {
  // Finds the argument whose name, cut at "=" and stripped of its dashes, equals the unknown one:
  // for "colour", "--colour=red" gives back "--colour". Arguments after "--" are not options and
  // are not searched.
  for (const QString& argument : arguments) {
    if (argument == "--") break;
    if (!argument.startsWith('-')) continue;
    QString name = argument.section('=', 0, 0);
    const QString bare = QString(name).remove(QRegularExpression("^-+"));
    if (bare == unknown) return FileBytes(name);
  }
  // No argument has exactly this name, so it is shown with a single dash.
  return "-" + FileBytes(unknown);
}

std::string UnknownOptionText(const QCommandLineParser& parser, const Command& command, const QStringList& arguments) {
  // Needs at least one unknown name, which ParseCommand checks before calling. With several, the
  // first is reported.
  const std::string typed = Typed(parser.unknownOptionNames().first(), arguments);
  std::vector<std::string> known;
  std::vector<OptionEntry> all = command.Options;
  // The two calls may supply one range because CommonOptions returns the same static vector each
  // time.
  all.insert(all.end(), CommonOptions().begin(), CommonOptions().end());
  for (const OptionEntry& option : all) {
    known.push_back(std::string("--") + option.Long);
    if (option.Short) known.push_back(std::string("-") + option.Short);
  }
  std::string text = "unknown option '" + typed + "'";
  if (const auto guess = Closest(typed, known)) text += "; did you mean " + *guess + "?";
  return text;
}

}  // namespace

void Fail(Console& console, const std::string& subject, const std::string& text) {
  console.err << Printable(subject) << ": " << Printable(text) << '\n';
  console.failed = true;
}

void Say(Console& console, const std::string& line) {
  // std::endl flushes, so the line is out before the next step of the work starts.
  if (console.verbosity == Verbosity::Quiet) return;
  (console.dataOnOut ? console.err : console.out) << Printable(line) << std::endl;
}

void Note(Console& console, const std::string& subject, const std::string& text) {
  if (console.verbosity == Verbosity::Verbose) console.err << Printable(subject) << ": " << Printable(text) << '\n';
}

void Hint(Console& console, const std::string& text) {
  if (console.verbosity != Verbosity::Quiet) console.err << "hint: " << Printable(text) << '\n';
}

void Tell(Console& console, const std::string& line) {
  if (console.verbosity != Verbosity::Quiet) console.err << Printable(line) << '\n';
}

const std::vector<OptionEntry>& CommonOptions() {
  static const std::vector<OptionEntry> options = {
      {"q", "quiet", nullptr, "print errors only"},
      {"v", "verbose", nullptr, "say what each step did, on standard error"},
      {"h", "help", nullptr, "show this help"},
  };
  return options;
}

std::vector<std::string> KitImageChoices() { return {KitImageNames.begin(), KitImageNames.end()}; }

const std::vector<ExitMeaning>& ExitMeanings() {
  static const std::vector<ExitMeaning> meanings = {
      {ExitDone, "everything asked was done"},
      {ExitFailed, "a file was refused or failed (the others were still done), or a write to standard output or "
                   "standard error failed"},
      {ExitUsage, "the command line is wrong; the usage is on standard error and no file was touched"},
  };
  return meanings;
}

int Status(const Console& console) { return console.failed ? ExitFailed : ExitDone; }

std::string OptionShown(const OptionEntry& option) { return std::string("--") + option.Long; }

// Does not set console.failed, so Status would not show this error. The command has to end with
// the ExitUsage returned here.
int UsageError(const Command& command, const std::string& text, Console& console) {
  console.err << ProgramName << " " << command.Name << ": " << Printable(text) << '\n' << UsageText(command) << '\n';
  return ExitUsage;
}

// The order of the checks decides what the user sees: a parse error comes before --help, and
// --help before the clash of --quiet with --verbose and before repeated options.
std::optional<int> ParseCommand(QCommandLineParser& parser, const Command& command, const QStringList& arguments,
                                Console& console) {
  // "-output" is read as "--output", not as a row of one-letter options.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // The command's name comes first and is itself positional, so options must still be recognised
  // after a positional argument.
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
  for (const OptionEntry& option : command.Options) parser.addOptions(ParserOptions(option));
  for (const OptionEntry& option : CommonOptions()) parser.addOptions(ParserOptions(option));
  QStringList withProgram = CarriedValues(command, arguments);
  // Qt's parser takes the first entry for the program's name and skips it. Without this the
  // command's name would be lost.
  withProgram.prepend(ProgramName);
  if (!parser.parse(withProgram)) {
    // Unknown options get a text of their own with a suggestion; other errors, such as a missing
    // value, keep Qt's wording.
    if (!parser.unknownOptionNames().isEmpty())
      return UsageError(command, UnknownOptionText(parser, command, arguments), console);
    return UsageError(command, FileBytes(parser.errorText()), console);
  }
  if (parser.isSet("help")) {
    PrintCommandHelp(command, console.out);
    return ExitDone;
  }
  if (parser.isSet("quiet") && parser.isSet("verbose"))
    return UsageError(command, "give --quiet or --verbose, not both", console);
  console.verbosity = parser.isSet("quiet")     ? Verbosity::Quiet
                      : parser.isSet("verbose") ? Verbosity::Verbose
                                                : Verbosity::Normal;
  for (const OptionEntry& option : command.Options) {
    // The values of an optional one are held by its carrier, so "--style=a --style=b" is refused,
    // while a bare "--style" adds no value to the count.
    const QString values = option.Rule == ValueRule::Optional ? CarrierName(option) : QString(option.Long);
    // Short and long forms count together: "-o a --output b" gives two values. Flags without a
    // value may be repeated.
    if (option.Value && option.Rule != ValueRule::Repeatable && parser.values(values).size() > 1)
      return UsageError(command, OptionShown(option) + " is given more than once", console);
  }
  return std::nullopt;
}

// The option must be in the command's own table, with its choices filled in; Find does not look
// among the common options.
std::optional<QString> Choice(const QCommandLineParser& parser, const Command& command, const char* option,
                              Console& console) {
  const OptionEntry* known = Find(command, option);
  if (!parser.isSet(option)) return QString();
  // The flag without its carrier means the option stood alone, so the order of Choices matters:
  // the first is the default. If both forms were given, the carrier's value is used.
  if (known->Rule == ValueRule::Optional && !parser.isSet(CarrierName(*known)))
    return QString::fromStdString(known->Choices.front());
  const QString value = parser.value(known->Rule == ValueRule::Optional ? CarrierName(*known) : QString(option));
  // The list for the message grows as choices fail to match, so it is complete once none did, as
  // in "front|back|sleeve". The match is exact, case included.
  std::string choices;
  for (const std::string& choice : known->Choices) {
    if (value == QString::fromStdString(choice)) return value;
    choices += (choices.empty() ? "" : "|") + choice;
  }
  UsageError(command, OptionShown(*known) + " takes " + choices + ", not '" + FileBytes(value) + "'", console);
  return std::nullopt;
}

std::optional<int> Number(const QCommandLineParser& parser, const Command& command, const char* option, int fallback,
                          int low, int high, Console& console) {
  // The fallback is returned without a range check, so a caller may pass one outside low to high
  // to recognise an option not given.
  if (!parser.isSet(option)) return fallback;
  bool ok = false;
  // toInt clears ok for empty text, for "8x" and for a number too large for int, so these meet the
  // same error as a value out of range. Both bounds are allowed.
  const int value = parser.value(option).toInt(&ok);
  if (!ok || value < low || value > high) {
    UsageError(command, std::string("--") + option + " takes a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + FileBytes(parser.value(option)) + "'",
               console);
    return std::nullopt;
  }
  return value;
}

std::optional<QStringList> KitOperands(const QCommandLineParser& parser, const Command& command, bool takesInput,
                                       Console& console) {
  // The first positional argument is the command's name, not a kit.
  const QStringList kits = parser.positionalArguments().mid(1);
  if (kits.isEmpty()) {
    UsageError(command, "no kit file given", console);
    return std::nullopt;
  }
  if (kits.contains("-")) {
    if (!takesInput) {
      UsageError(command, std::string(command.Name) + " writes into kit files: '-' (standard input) is not one", console);
      return std::nullopt;
    }
    // The count includes repeats, so "-" given twice is refused as well.
    if (kits.size() > 1) {
      UsageError(command, "'-' (a kit on standard input) must be the only kit", console);
      return std::nullopt;
    }
  }
  return kits;
}

}  // namespace kitcli
