#pragma once
// Looking inside a kit without writing to it: what velmora-kit's info, extract and palette
// give, on the kit's bytes.

#include <emscripten/val.h>

#include <string>

// The report of velmora-kit info --json for one kit, as an object of the same fields.
emscripten::val KitReportOf(const std::string& kitName, const emscripten::val& kitBytes);

// Refusal of bytes that cannot hold the images (velmora-kit's words), or an empty string.
std::string LookProblem(const std::string& kitName, const emscripten::val& kitBytes);

// The refusal of a kit file too long to be one (velmora-kit's words), told before the page
// reads it whole; an empty string for any other size.
std::string KitTooLongRefusal(const std::string& kitName, double size);

// The nine images in the order of the layout: { name, type, level, width, height, indices
// (top row first), bmp (the 8-bit BMP file velmora-kit extract writes) }.
emscripten::val KitSlotPictures(const emscripten::val& kitBytes);

// The 256 colours of the kit palette, three bytes each (red, green, blue).
emscripten::val KitPaletteColours(const emscripten::val& kitBytes);
