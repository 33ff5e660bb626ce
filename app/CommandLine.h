#pragma once
// The program's arguments: none opens the window, one names a picture to open in it
// ("Open with Velmora" in a file manager), --version prints the version; anything else gets
// the usage line.

#include <string>
#include <vector>

class TForm1;

inline constexpr const char* UsageText = "usage: velmora [PICTURE.bmp | --version]";
inline constexpr const char* VersionOption = "--version";
inline constexpr int UsageExitStatus = 2;
// The window could not be opened (no display, say): the reason is on standard error.
inline constexpr int StartFailedExitStatus = 1;

struct CommandLine {
  bool valid = true;     // false: the usage line on standard error, and no window
  bool version = false;  // the version on standard output, and no window
  std::string picture;   // the full name; empty when none is named
};

// The arguments after the program's name. More than one, an option other than --version
// alone (anything that begins with '-') or an empty name is not valid. A relative name is
// taken from the current folder.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// "velmora 0.1.0", as velmora-kit --version says it.
std::string VersionLine();

// With a picture named: shows the window, then opens the picture through the load command,
// its messages shown as a click's would be.
void OpenFromCommandLine(TForm1& form, const CommandLine& commandLine);
