#pragma once
// The pictures that import and palette --set take, as 8-bit records of pixel values and a
// colour table: an 8-bit uncompressed BMP by the engine's reader, as the window reads it;
// any other picture by Qt's readers, in the Gui module.

#include <string>

#include "image/GBitmap.h"
#include "velmora-kit/CommandLine.h"

namespace kitcli {

struct PictureReading {
  bool Convert = false;         // a picture of colours of its own is turned into one of 256
  bool ConvertOffered = false;  // the command takes --convert: a hint says so where it helps
  const char* NoPicture = nullptr;  // what a file Qt reads no picture from is said to be, if not Qt's words
};

// Reads file (its name's bytes) through the engine's file stream, which takes a regular file
// only and never waits, into picture: an 8-bit record holding all its rows, whose table's
// colours are PictureColours of them. Refusals are reported about the file; false then.
bool ReadPicture(const std::string& file, const PictureReading& reading, GBitmap& picture, Console& console);

}  // namespace kitcli
