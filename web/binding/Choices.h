#pragma once
// The colour choices the window does not offer (velmora-kit export's --reduce and --dither),
// as the page hands them over: { quantise, dither, scale }, or undefined for the window's own.

#include <emscripten/val.h>

#include "image/ColourChoices.h"
#include "kit/SmoothExport.h"

ColourChoices ChoicesFromJs(const emscripten::val& choices);

// How a picture shrinks to the kit's sizes, as velmora-kit export's --scale: choices.scale
// ("smooth" or "nearest") when given; otherwise smooth for a picture the page converted and
// the window's for an 8-bit BMP.
Scaling ScalingFromJs(const emscripten::val& choices, bool converted);
