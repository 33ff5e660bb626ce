#pragma once
// What the page's call has to show: the refusals the engine returns and the exception that
// ends a command, gathered for the page to show in the window's words.

#include <emscripten/val.h>

#include <functional>

#include <string>

#include "platform/Outcome.h"

struct ExportPlan;
struct KitSlot;

// The caption of the exception display: the application's title.
inline constexpr const char* ApplicationTitle = "Velmora";

// Runs work, which may give "messages" of its own; what escapes it is gathered behind them,
// in the words of the exception display, with the application's title as its caption.
// Returns work's result (or an empty object when it raised), with "messages" set to the
// messages in order.
emscripten::val Gathered(const std::function<emscripten::val()>& work);

// An outcome that is not done as the window shows it: a refusal in a message box captioned
// "Error", a failure of the system as the exception display shows it.
emscripten::val MessageOf(const Outcome& outcome);

// The messages the window's load shows for what it came to: the refusal of a picture that
// is not 8-bit or is damaged, in a box captioned "Error"; none otherwise.
emscripten::val LoadMessages(const Outcome& loaded);

// Why a kit whose directory disagrees with the fixed layout at slot is not exported, and
// what the page offers for it.
std::string MisplacedRefusal(const KitSlot& slot);

// The plan's notes on result: recoloured, the line on the images an own palette recolours,
// when it does.
void SetNotes(emscripten::val& result, const std::string& kitName, const ExportPlan& plan);
