#pragma once
// A picture that is not an 8-bit BMP, as velmora-kit export --convert takes it: decoded by
// the browser, turned into an 8-bit picture of its own colours, and written as the BMP file
// that the export then loads.

#include <emscripten/val.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The BMP file for the picture (RGBA, top row first; alpha dropped), or none with the
// refusal in refusal.
std::optional<std::vector<std::uint8_t>> ConvertedBmp(const std::string& name, const emscripten::val& rgba,
                                                      int width, int height, std::string& refusal);
