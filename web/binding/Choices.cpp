/*
 * Turns the page's choices object into the engine's settings, falling back to defaults where the
 * object is missing.
 */
#include "Choices.h"

#include <string>

ColourChoices ChoicesFromJs(const emscripten::val& choices) {
  ColourChoices result;
  if (choices.isUndefined() || choices.isNull()) return result;
  if (choices["quantise"].as<bool>()) result.Reduction = OwnReduction::Quantise;
  result.Dither = choices["dither"].as<bool>();
  return result;
}

Scaling ScalingFromJs(const emscripten::val& choices, bool converted) {
  if (!choices.isUndefined() && !choices.isNull() && choices["scale"].isString()) {
    const std::string scale = choices["scale"].as<std::string>();
    // Any other string falls through to the default below, as a missing scale does.
    if (scale == "smooth") return Scaling::Smooth;
    if (scale == "nearest") return Scaling::Nearest;
  }
  return converted ? Scaling::Smooth : Scaling::Nearest;
}
