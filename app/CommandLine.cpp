#include "app/CommandLine.h"

#include <cstddef>
#include <filesystem>
#include <system_error>

#include "app/Unit1.h"
#include "platform/widgets/Forms.h"

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine commandLine;
  if (arguments.empty()) return commandLine;
  const std::string& name = arguments.front();
  if (arguments.size() == 1 && name == VersionOption) {
    commandLine.version = true;
    return commandLine;
  }
  if (arguments.size() == 1 && name == HelpOption) {
    commandLine.help = true;
    return commandLine;
  }
  if (arguments.size() > 1 || name.empty() || name.front() == '-') {
    commandLine.valid = false;
    return commandLine;
  }
  // The open dialog hands over full names; so does the command line, and the dialog then
  // starts in the picture's folder.
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(name, error);
  commandLine.picture = error ? name : full.string();
  return commandLine;
}

std::string VersionLine() { return std::string("velmora ") + VELMORA_VERSION; }

namespace {

constexpr std::size_t HelpWidth = 80;
constexpr std::size_t DescriptionColumn = 16;

// text filled into lines of at most HelpWidth columns, each after indent spaces; the first
// line's indent already written.
std::string Filled(const std::string& text, std::size_t indent, std::size_t used) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (used > indent && used + 1 + word.size() > HelpWidth) {
      out += "\n" + std::string(indent, ' ');
      used = indent;
    } else if (used > indent) {
      out += ' ';
      ++used;
    }
    out += word;
    used += word.size();
  }
  return out + "\n";
}

std::string Argument(const WindowArgument& argument) {
  std::string out = "  " + std::string(argument.Name);
  if (out.size() + 2 > DescriptionColumn) out += "\n" + std::string(DescriptionColumn, ' ');
  else out += std::string(DescriptionColumn - out.size(), ' ');
  return out + Filled(argument.Description, DescriptionColumn, DescriptionColumn);
}

}  // namespace

std::string HelpText() {
  std::string out = std::string(UsageText) + "\n\n" + Filled(WindowSummary, 0, 0) + "\n" + Argument(WindowPicture);
  for (const WindowArgument& option : WindowOptions) out += Argument(option);
  return out + "\n" + Filled("velmora-kit does the same work from a terminal, without a window: velmora-kit --help.", 0, 0);
}

void OpenFromCommandLine(TForm1& form, const CommandLine& commandLine) {
  if (commandLine.picture.empty()) return;
  // The window is up before a message about the picture can stand over it.
  form.Show();
  Application->ProcessMessages();
  Application->HandleEvent([&] { form.OpenPicture(commandLine.picture); });
}
