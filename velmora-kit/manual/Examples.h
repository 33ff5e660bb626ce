/*
 * Holds the example command lines as constant tables, printed in the order they stand here. Making
 * a page runs none of them: line and explanation are copied as text, so a change to a command or
 * an option has to be carried over by hand.
 */
#pragma once
// The EXAMPLES sections of the manual pages: a command line and what it does.

namespace kitmanual {

// Both are plain text without roff requests, since the page writer passes them through Roff.
struct Example {
  const char* Line;
  const char* Text;
};

// Literals with no comma between them join into one Text, so a piece that breaks between words
// ends in a space. A new row needs no count changed.
inline constexpr Example KitExamples[] = {
    {"velmora-kit info home.fsh",
     "Says whether an export can use home.fsh, and what it holds: its directory, the kit range's colours, the "
     "pixels outside it."},
    {"velmora-kit export --front front.bmp home.fsh",
     "Puts front.bmp on the front of home.fsh in the kit's own colours, as the window's Existing FSH Palette "
     "does."},
    {"velmora-kit export --back back.bmp --palette back home.fsh",
     "Puts back.bmp on the back with its own colours, as BMP Palette does: they become the kit's colours."},
    {"velmora-kit export --front front.bmp --backup home.fsh",
     "Keeps home.fsh as it was in home.fsh~ before writing into it."},
    {"velmora-kit export --front photo.png --convert --dry-run *.fsh",
     "Says what converting photo.png and exporting it into each kit would change, and writes nothing."},
    {"velmora-kit extract -o pictures home.fsh",
     "Takes the nine images out as 8-bit BMP pictures, front-100x100.bmp to sleeve-16x12.bmp, into pictures/."},
    {"velmora-kit import --from pictures home.fsh",
     "Puts the pictures of pictures/ back into the images they are named after, as edited."},
    {"velmora-kit palette -o home.gpl home.fsh",
     "Writes the kit's 256 colours as a GIMP palette; palette --set home.gpl home.fsh writes entries 192 to 255 "
     "back."},
    {"velmora-kit show -o home.png home.fsh", "Draws the nine images and the palette into one picture."},
};

inline constexpr Example WindowExamples[] = {
    {"velmora", "Opens the window."},
    {"velmora front.bmp", "Opens the window with front.bmp loaded, as Load Picture loads it."},
    {"xvfb-run -a velmora front.bmp", "Opens it on a virtual display, on a machine without one."},
};

}  // namespace kitmanual
