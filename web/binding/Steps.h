#pragma once
// velmora-kit export --front/--back/--sleeve --palette ... on one kit's bytes: the picture
// whose colours the kit takes first, with its own colours, then the others matched to the
// kit's colours as that one left them, each picture loaded afresh.

#include <emscripten/val.h>

#include <string>

// pictures holds three entries by image type (front, back, sleeve): null, or { name, bytes }
// with, for a picture to convert, { rgba, width, height } from the browser's decoder.
// ownPalette is the image type whose colours the kit takes, or -1 for the kit's own; choices
// as ChoicesFromJs takes them; force exports into a kit whose directory disagrees with the
// fixed layout, which is refused otherwise. Gives refused (a message) or kit (the patched
// bytes) and written.
emscripten::val ExportSteps(const std::string& kitName, const emscripten::val& kitBytes,
                            const emscripten::val& pictures, int ownPalette, const emscripten::val& choices, bool force);
