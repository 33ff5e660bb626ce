#pragma once
// The window's two commands on the page's one working image and preview, which live as long
// as the page, as the window's do: a second export without a new load works on the result
// of the first.

#include <emscripten/val.h>

#include <string>

// Loads the picture, whose bytes the worker has put at PicturePath(name), as the window's
// load does; the file is removed afterwards. Gives exportable (the working image holds
// pixels) and preview (null when empty).
emscripten::val LoadPictureFile(const std::string& name);

// A picture file that is not an 8-bit BMP, decoded by the engine and then loaded as
// LoadConvertedPicture loads it; null for a kind of picture the engine leaves to the browser.
emscripten::val LoadConvertedFile(const std::string& name, const emscripten::val& bytes, int paletteSource,
                                  const emscripten::val& choices);

// A picture that is not an 8-bit BMP, decoded by the browser (RGBA, top row first), turned
// into an 8-bit picture for an export with the palette source and the colour choices
// (converted again at the first export when that is made with others) and loaded as that BMP would be. Gives
// converted, the BMP file.
emscripten::val LoadConvertedPicture(const std::string& name, const emscripten::val& rgba, int width, int height,
                                     int paletteSource, const emscripten::val& choices);

// Forgets the picture before a load that ends before the engine reads it (the browser could
// not decode it): nothing to export and nothing shown, as after a failed load.
emscripten::val ForgetPicture(const std::string& name);

// Whether the file of size bytes whose first bytes are head is a picture the window exports
// as it stands; BmpLayoutBytes of them are enough.
bool IsExportableBmp(const emscripten::val& head, double size);

// The refusal of "To FSH" before it asks for the kit, when there is no picture; or null.
emscripten::val PictureRefusal();

// "To FSH" on the kit's bytes: refused (a message) before anything changes when there is no
// picture, the bytes are no kit file, or (unless force) its directory disagrees with the
// fixed layout; otherwise kit (the patched bytes), written (what the export writes, "the
// front (3 levels) and the palette"), changed (whether any byte of the kit changes), status
// (the window's status bar after writing it), recoloured (the note on the images an own
// palette recolours, when it does) and preview.
// choices as ChoicesFromJs takes them.
emscripten::val ExportPicture(const std::string& kitName, const emscripten::val& kitBytes, int imageType,
                              int paletteSource, const emscripten::val& choices, bool force);
