#pragma once
// The window's command line as its manual page tells it; the usage line, the option's name
// and the statuses come from the window's own CommandLine.h.

#include <vector>

#include "app/CommandLine.h"

namespace kitmanual {

struct WindowOption {
  const char* Name;  // "--version"
  const char* Description;
};

inline const std::vector<WindowOption> WindowOptions = {
    {VersionOption, "print the program's name and version on standard output and end, without a window or a "
                    "display"},
};

inline constexpr const char* WindowPictureOperand = "PICTURE.bmp";
inline constexpr const char* WindowPictureText =
    "opens the window and loads the picture as if it had been chosen with Load Picture: the same steps, messages "
    "and preview. A relative name is taken from the current folder.";

}  // namespace kitmanual
