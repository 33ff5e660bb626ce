#pragma once
// The sheet of velmora-kit show, laid out by the engine for the page's canvas: only the
// text widths are the canvas's.

#include <emscripten/val.h>

#include <string>

// measure(text, bold) gives { width, ascent, descent } of the text in the page's font at
// fontPixels (see SheetFont). Gives the layout: { width, height, background, texts, images,
// swatches, rangeFrame, ... } with colours as "#rrggbb" and images naming their slot by its
// index in the kit's layout.
emscripten::val SheetLayoutOf(const std::string& title, const emscripten::val& measure);

// { pixels, family }: the font the sheet's texts are measured and drawn in.
emscripten::val PageSheetFont();
