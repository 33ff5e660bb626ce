#pragma once
// The program's arguments: none opens the window, one names a picture to open in it
// ("Open with Velmora" in a file manager); anything else gets the usage line.

#include <string>
#include <vector>

class TForm1;

inline constexpr const char* UsageText = "usage: velmora [PICTURE.bmp]";
inline constexpr int UsageExitStatus = 2;

struct CommandLine {
  bool valid = true;    // false: the usage line on standard error, and no window
  std::string picture;  // the full name; empty when none is named
};

// The arguments after the program's name. More than one, an option (anything that begins
// with '-') or an empty name is not valid. A relative name is taken from the current folder.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// With a picture named: shows the window, then opens the picture through the load command,
// its messages shown as a click's would be.
void OpenFromCommandLine(TForm1& form, const CommandLine& commandLine);
