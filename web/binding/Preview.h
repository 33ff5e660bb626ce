#pragma once
// A bitmap as the page's canvas takes it.

#include <emscripten/val.h>

class TBitmap;

// { width, height, rgba } (opaque, top row first), or null for an empty bitmap.
emscripten::val PreviewOf(const TBitmap& bitmap);
