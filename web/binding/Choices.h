#pragma once
// The colour choices the window does not offer (velmora-kit export's --reduce and --dither),
// as the page hands them over: { quantise, dither }, or undefined for the window's own.

#include <emscripten/val.h>

#include "image/ColourChoices.h"

ColourChoices ChoicesFromJs(const emscripten::val& choices);
