#pragma once
// The window's command line as its manual page tells it; the usage line and the status of
// a wrong command line come from the window's own CommandLine.h.

#include <vector>

namespace kitmanual {

struct WindowOption {
  const char* Name;  // "--version"
  const char* Description;
};

inline const std::vector<WindowOption> WindowOptions = {
    {"--version", "print the program's name and version on standard output and end"},
};

inline constexpr const char* WindowPictureOperand = "PICTURE.bmp";
inline constexpr const char* WindowPictureText =
    "opens the window and loads the picture as if it had been chosen with Load Picture: the same steps, messages "
    "and preview. A relative name is taken from the current folder.";

}  // namespace kitmanual
