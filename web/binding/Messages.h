#pragma once
// What the engine shows while the page's call runs: the message boxes it asks for and the
// exception that ends a command, gathered for the page to show in the window's words.

#include <emscripten/val.h>

#include <functional>

#include "platform/Outcome.h"

// The caption of the exception display: the application's title.
inline constexpr const char* ApplicationTitle = "Velmora";

// Runs work with every message box it shows gathered; what escapes it is gathered too, in
// the words of the exception display, with the application's title as its caption. Returns
// work's result (or an empty object when it raised), with "messages" set to the gathered
// messages in order.
emscripten::val Gathered(const std::function<emscripten::val()>& work);

// An outcome that is not done as the window shows it: a refusal in a message box captioned
// "Error", a failure of the system as the exception display shows it.
emscripten::val MessageOf(const Outcome& outcome);
