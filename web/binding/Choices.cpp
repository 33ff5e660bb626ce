#include "Choices.h"

ColourChoices ChoicesFromJs(const emscripten::val& choices) {
  ColourChoices result;
  if (choices.isUndefined() || choices.isNull()) return result;
  if (choices["quantise"].as<bool>()) result.Reduction = OwnReduction::Quantise;
  result.Dither = choices["dither"].as<bool>();
  return result;
}
