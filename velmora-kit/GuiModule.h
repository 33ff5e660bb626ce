#pragma once
// Loading velmora-kit's Qt Gui module (velmora-kit/gui) when a command first needs it.

#include <string>

#include "velmora-kit/gui/GuiServices.h"

namespace kitcli {

// Where the program is, to find the module beside it; first thing in main.
void SetProgramFolder(const char* argv0);

// The services, loaded on first use, with Qt's picture decoder then put behind the bitmaps;
// null, with why, when the module cannot be loaded.
const GuiServices* Gui(std::string& why);

// For a program that links the services itself, as the tests do, instead of loading them.
void ProvideGui(const GuiServices* services);

}  // namespace kitcli
