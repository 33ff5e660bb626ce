/*
 * Writes the two manual pages as roff text and the bash completion as a script, each returned as
 * one string. The velmora-kit page and the completion are both built from CommandTable and
 * CommonOptions, so an option added there appears in both; the window's page draws on the texts of
 * app/CommandLine.h. Plain text goes through Roff before it enters a page, and the requests and
 * font changes are added around it.
 */
#include "velmora-kit/manual/Manual.h"

#include <sstream>

#include "app/CommandLine.h"
#include "velmora-kit/Commands.h"
#include "velmora-kit/VelmoraKit.h"
#include "velmora-kit/manual/Examples.h"
#include "velmora-kit/manual/Roff.h"

namespace kitmanual {

namespace {

using kitcli::Command;
using kitcli::OptionEntry;

// The font changes stay outside Roff, which is given the text alone, so that they still act as
// commands.
std::string Bold(const std::string& text) { return "\\fB" + Roff(text) + "\\fR"; }

// Joins the forms of an option as a reader would type them. A short name o, a long name output and
// a value FILE give "-o, --output FILE"; an optional value is shown as "--output[=FILE]" instead.
// A Short of 0 means there is no short name.
std::string OptionNames(const OptionEntry& option) {
  std::string names = option.Short ? Bold(std::string("-") + option.Short) + ", " : std::string();
  names += Bold(std::string("--") + option.Long);
  if (option.Value && option.Rule == kitcli::ValueRule::Optional)
    names += "[=\\fI" + Roff(option.Value) + "\\fR]";
  else if (option.Value)
    names += " \\fI" + Roff(option.Value) + "\\fR";
  return names;
}

void Options(std::ostream& out, const std::vector<OptionEntry>& options) {
  for (const OptionEntry& option : options) out << ".TP\n" << OptionNames(option) << "\n" << Roff(option.Description) << "\n";
}

// Splits the text at blank lines, one .PP to a piece. For "one\n\ntwo" the first piece ends at 3,
// the next search starts at 5 and finds nothing, so the rest is written and the loop ends. An
// empty text still gives one empty paragraph.
void Paragraphs(std::ostream& out, const std::string& text) {
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = text.find("\n\n", at);
    out << ".PP\n" << Roff(text.substr(at, end == std::string::npos ? std::string::npos : end - at)) << "\n";
    if (end == std::string::npos) break;
    at = end + 2;
  }
}

// N comes from the array itself, so tables of different lengths need no count. The command line
// stands between .EX and .EE, which keep it from being filled and joined like running text.
template <std::size_t N>
void Examples(std::ostream& out, const Example (&examples)[N]) {
  out << ".SH EXAMPLES\n";
  for (const Example& example : examples)
    out << ".PP\n.RS 4\n.EX\n" << Roff(example.Line) << "\n.EE\n.RE\n" << Roff(example.Text) << "\n";
}

// The empty third argument is the page's date: the header depends on the name and the version
// alone.
std::string Header(const std::string& name, const std::string& version) {
  return ".TH " + Roff(name) + " 1 \"\" \"Velmora " + Roff(version) + "\" \"User Commands\"\n";
}

// What a word of the command line completes to, in bash.
std::string Completes(const OptionEntry& option) {
  switch (option.Kind) {
    // The choices png and jpg give compgen -W 'png jpg'. They stand inside single quotes and are
    // split at blanks, so a choice must hold neither.
    case kitcli::ValueKind::Word: {
      std::string words;
      for (const std::string& choice : option.Choices) words += (words.empty() ? "" : " ") + choice;
      return "COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\"))";
    }
    case kitcli::ValueKind::File: return "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\"))";
    case kitcli::ValueKind::Folder: return "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"$cur\"))";
    // An empty reply followed by the return that KitCompletion adds, so that file names are not
    // offered where a number belongs.
    case kitcli::ValueKind::Number:
    case kitcli::ValueKind::None: return "COMPREPLY=()";
  }
  return "COMPREPLY=()";
}

}  // namespace

std::string KitManPage(const std::string& version) {
  std::ostringstream out;
  out << Header("VELMORA-KIT", version) << ".SH NAME\nvelmora\\-kit \\- look inside Velmora's kit files (FSH), take their "
                                           "pictures out, and export pictures into them as the window does\n";
  out << ".SH SYNOPSIS\n";
  for (const Command* command : kitcli::CommandTable())
    out << ".SY velmora\\-kit\\ " << command->Name << "\n" << Synopsis(command->Synopsis) << "\n.YS\n";
  out << ".SY velmora\\-kit\n\\-\\-help | \\-\\-version | \\%\\fIcommand\\fR\\ \\-\\-help\n.YS\n";
  out << ".SH DESCRIPTION\n";
  Paragraphs(out, "velmora-kit does from a terminal or a script what the window velmora does, and more: it looks "
                  "inside kits, takes their pictures out and puts them back as edited, sets their colours, and "
                  "exports into many kits at once. It runs on the "
                  "window's own steps, needs no display and never opens a window.\n\n"
                  "A KIT or an output given as - is standard input or standard output. File names are taken as "
                  "the system gives them; in what velmora-kit prints, control characters, bidirectional controls "
                  "and bytes that are not UTF-8 are shown as \\xNN or \\uNNNN escapes.");
  out << ".SH COMMANDS\n";
  for (const Command* command : kitcli::CommandTable()) {
    out << ".SS " << command->Name << "\n" << Roff(command->Summary) << ".\n";
    Paragraphs(out, command->Details);
    Options(out, command->Options);
  }
  // Listed once here, while each command above lists just its own options.
  out << ".SH COMMON OPTIONS\nEvery command takes these.\n";
  Options(out, kitcli::CommonOptions());
  out << ".SH SIGNALS\nCtrl+C (SIGINT) and SIGTERM end a command once the kit in progress is done, never in the "
         "middle of a write; the kits not yet begun are reported as not done, and the command ends with its own "
         "status.\n";
  out << ".SH EXIT STATUS\n";
  for (const kitcli::ExitMeaning& meaning : kitcli::ExitMeanings())
    out << ".TP\n.B " << meaning.Status << "\n" << Roff(meaning.Text) << "\n";
  Examples(out, KitExamples);
  out << ".SH SEE ALSO\n.BR velmora (1)\n";
  return out.str();
}

std::string WindowManPage(const std::string& version) {
  const std::string usage = UsageText;
  // Cuts off everything up to and including the program's name: in "usage: velmora X" the name is
  // found at 7, and 7 + 8 leaves "X". The usage text has to hold "velmora " with its space.
  const std::string synopsis = usage.substr(usage.find("velmora ") + 8);  // after "usage: velmora "
  std::ostringstream out;
  out << Header("VELMORA", version) << ".SH NAME\nvelmora \\- put your own picture on a football kit\n";
  out << ".SH SYNOPSIS\n.SY velmora\n" << Synopsis(synopsis) << "\n.YS\n";
  out << ".SH DESCRIPTION\n";
  Paragraphs(out, std::string(WindowSummary) +
                      "\n\nThe window needs a display; on a machine without one, run it under a virtual display "
                  "(xvfb-run -a velmora). velmora-kit does the same work without a window.");
  out << ".SH ARGUMENTS\n.TP\n.I " << Roff(WindowPicture.Name) << "\n" << Roff(WindowPicture.Description) << "\n";
  out << ".SH OPTIONS\n";
  for (const WindowArgument& option : WindowOptions) out << ".TP\n" << Bold(option.Name) << "\n" << Roff(option.Description) << "\n";
  out << ".SH EXIT STATUS\n.TP\n.B 0\n" << Roff("the window was closed, or the help or the version was printed") << "\n"
      << ".TP\n.B " << StartFailedExitStatus << "\n"
      << Roff("the window could not be opened (no display, say); the reason is on standard error") << "\n"
      << ".TP\n.B " << UsageExitStatus << "\n"
      << Roff("more than one argument, or an option it does not take: the usage line on standard error, and no "
              "window")
      << "\n";
  Examples(out, WindowExamples);
  out << ".SH SEE ALSO\n.BR velmora\\-kit (1)\n";
  return out.str();
}

// Builds a script that first puts right what bash split at "=", then completes the command's name
// as the first word. After that the word before the cursor chooses: an option that takes a value
// completes that value and returns; otherwise a word beginning with "-" completes to the command's
// options and any other to file names.
std::string KitCompletion() {
  std::ostringstream out;
  std::string commands;
  // Each name brings its own space, so "--help --version" can follow directly in the word list.
  for (const Command* command : kitcli::CommandTable()) commands += std::string(command->Name) + " ";
  out << "# bash completion for velmora-kit, made from its option tables\n"
      << "_velmora_kit() {\n"
      << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} options\n"
      // bash splits "--format=png" at the "=": a value after it completes as one after a space.
      << "    if [[ $cur == = ]]; then\n"
      << "        prev=$prev= cur=\n"
      << "    elif [[ $prev == = ]]; then\n"
      << "        prev=${COMP_WORDS[COMP_CWORD-2]}=\n"
      << "    fi\n"
      << "    if (( COMP_CWORD == 1 )); then\n"
      << "        COMPREPLY=($(compgen -W '" << commands << "--help --version' -- \"$cur\"))\n"
      << "        return\n"
      << "    fi\n"
      << "    case ${COMP_WORDS[1]} in\n";
  for (const Command* command : kitcli::CommandTable()) {
    // A copy, so that the common options can be added without changing the command's own table.
    std::vector<OptionEntry> all = command->Options;
    all.insert(all.end(), kitcli::CommonOptions().begin(), kitcli::CommonOptions().end());
    std::string names;
    out << "    " << command->Name << ")\n        case $prev in\n";
    for (const OptionEntry& option : all) {
      // The form ending in "=" matches what the script makes of a split word: for "--output=ho"
      // bash gives "--output", "=" and "ho", and prev becomes "--output=".
      const std::string name = std::string("--") + option.Long;
      // An optional value comes only after "=".
      std::string forms = option.Rule == kitcli::ValueRule::Optional ? name + "=" : name + "|" + name + "=";
      if (option.Short) forms = std::string("-") + option.Short + "|" + forms;
      names += (names.empty() ? "" : " ") + std::string(option.Short ? std::string("-") + option.Short + " " : "") +
               "--" + option.Long;
      // An option without a value gets no branch, so the word after it is completed like any
      // other.
      if (option.Value) out << "            " << forms << ") " << Completes(option) << "; return;;\n";
    }
    out << "        esac\n        options='" << names << "';;\n";
  }
  // A first word that is no command ends the function here, with nothing offered.
  out << "    *) return;;\n"
      << "    esac\n"
      << "    if [[ $cur == -* ]]; then\n"
      << "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      << "    else\n"
      << "        compopt -o filenames 2>/dev/null\n"
      << "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      << "    fi\n"
      << "}\n"
      << "complete -F _velmora_kit velmora-kit\n";
  return out.str();
}

}  // namespace kitmanual
