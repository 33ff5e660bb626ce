#pragma once
// What the status bar says after each command, in the window and on the page: the picture a
// load took, or what it is and what to do when it cannot be exported; what an export wrote,
// or why nothing was. Files go by their names alone, for room.

#include <string>

#include "kit/ExportPlan.h"
#include "platform/Bmp.h"
#include "platform/Outcome.h"

// "Loaded pal8.bmp, 127 x 64 pixels"
std::string LoadedStatus(const std::string& picture, int width, int height);
// A picture the working image refused, from the headers it read: for one that is not
// eight-bit "pal4.bmp is a 4-bit picture: save it as an 8-bit BMP"; for one refused (a
// damaged file) what NotLoadedStatus says.
std::string RefusedPictureStatus(const Outcome& loaded, const BITMAPINFOHEADER& info, const std::string& picture);
// The load stopped at an error that its message box tells: "Nothing loaded from photo.png".
std::string NotLoadedStatus(const std::string& picture);

std::string NoPictureStatus();
std::string KitRefusedStatus(const std::string& kit);
// "Waiting for velmora-kit, process 4711 to finish with home.fsh"; holder may be empty.
std::string WaitingStatus(const std::string& kit, const std::string& holder);
std::string ExportingStatus(const std::string& kit);
// "Wrote the front (3 levels) and the palette into home.fsh"; changed is false when the kit
// already held every byte of the plan.
std::string ExportedStatus(const Outcome& written, const ExportPlan& plan, bool changed, const std::string& kit);
// What the plan writes, as ExportedStatus says it: "the front (3 levels) and the palette".
std::string WrittenPhrase(const ExportPlan& plan);
// ExportedStatus for the page's export of several pictures, described as ExportSteps does:
// "Wrote palette and front (3 levels), back (3 levels) into home.fsh".
std::string ExportedStepsStatus(const std::string& described, bool changed, const std::string& kit);
// The export stopped at an error that its message box tells.
std::string ExportStoppedStatus(const std::string& kit);
