#pragma once
// What the engine shows while the page's call runs: the message boxes it asks for and the
// exception that ends a command, gathered for the page to show in the window's words.

#include <emscripten/val.h>

#include <functional>

// The caption of the exception display: the application's title.
inline constexpr const char* ApplicationTitle = "Velmora";

// Runs work with every message box it shows gathered; an Exception (or running out of
// memory) that escapes it is gathered too, with the application's title as its caption.
// Returns work's result (or an empty object when it raised), with "messages" set to the
// gathered messages in order and "failed" to whether it raised.
emscripten::val Gathered(const std::function<emscripten::val()>& work);
