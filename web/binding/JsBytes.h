#pragma once
// Bytes between the engine's vectors and the page's Uint8Arrays, copied both ways so that
// neither side holds a view into the other's memory.

#include <emscripten/val.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::vector<std::uint8_t> FromJs(const emscripten::val& array);
emscripten::val ToJs(const std::uint8_t* bytes, std::size_t count);
emscripten::val ToJs(const std::vector<std::uint8_t>& bytes);

// { text, caption }: a message as the window's message box shows it.
emscripten::val Message(const std::string& text, const std::string& caption);
