#pragma once
// The program's arguments: none opens the window, one names a picture to open in it
// ("Open with Velmora" in a file manager), --help prints the help and --version the version;
// anything else gets the usage line. The manual page is made from the same words.

#include <string>
#include <vector>

class TForm1;

inline constexpr const char* UsageText = "usage: velmora [PICTURE.bmp | --help | --version]";
inline constexpr const char* HelpOption = "--help";
inline constexpr const char* VersionOption = "--version";
inline constexpr int UsageExitStatus = 2;
// The window could not be opened (no display, say): the reason is on standard error.
inline constexpr int StartFailedExitStatus = 1;

// What the program is, for its help and its manual page.
inline constexpr const char* WindowSummary =
    "velmora opens a window that turns an 8-bit BMP picture into the front, back or sleeve image of a kit file "
    "(FSH) and writes it, in the three sizes the kit holds, into the existing kit file. Every other byte of the "
    "kit file stays as it was.";

struct WindowArgument {
  const char* Name;  // "PICTURE.bmp", "--version"
  const char* Description;
};

inline constexpr WindowArgument WindowPicture = {
    "PICTURE.bmp",
    "opens the window and loads the picture as if it had been chosen with Load Picture: the same steps, messages "
    "and preview. A relative name is taken from the current folder."};

inline constexpr WindowArgument WindowOptions[] = {
    {HelpOption, "print this help on standard output and end, without a window or a display"},
    {VersionOption, "print the program's name and version on standard output and end, without a window or a "
                    "display"},
};

struct CommandLine {
  bool valid = true;     // false: the usage line on standard error, and no window
  bool help = false;     // the help on standard output, and no window
  bool version = false;  // the version on standard output, and no window
  std::string picture;   // the full name; empty when none is named
};

// The arguments after the program's name. More than one, an option other than --help or
// --version alone (anything that begins with '-') or an empty name is not valid. A relative
// name is taken from the current folder.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// "velmora 0.1.0", as velmora-kit --version says it.
std::string VersionLine();

// What --help prints: the usage line, what the program does and each argument, within 80
// columns.
std::string HelpText();

// With a picture named: shows the window, then opens the picture through the load command,
// its messages shown as a click's would be.
void OpenFromCommandLine(TForm1& form, const CommandLine& commandLine);
