#pragma once
// The sheet of velmora-kit show as a list of things to draw, so the page's canvas draws what
// velmora-kit's painter draws: the nine images in rows by type and columns by level, each
// with its name and size, then the palette with the kit range framed.

#include <emscripten/val.h>

#include <string>

// measure(text, bold) gives { width, ascent, descent } of the text in the page's font.
// Gives { width, height, fontPixels, fontFamily, items }: each item { kind: "fill" |
// "frame" | "text" | "image", x, y, ... } in drawing order.
emscripten::val SheetLayout(const std::string& title, const emscripten::val& kitBytes, const emscripten::val& measure);

// { pixels, family }: the font the sheet's texts are measured and drawn in.
emscripten::val SheetFont();
