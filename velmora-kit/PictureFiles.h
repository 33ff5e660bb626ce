#pragma once
// The pictures that import and palette --set take, as pixel values and a colour table: an
// 8-bit uncompressed BMP by the engine's reader, as the window reads it; any other picture
// by Qt's readers, in the Gui module.

#include <string>

#include "kit/KitImport.h"
#include "velmora-kit/CommandLine.h"

namespace kitcli {

struct PictureReading {
  bool Convert = false;         // a picture of colours of its own is turned into one of 256
  bool ConvertOffered = false;  // the command takes --convert: a hint says so where it helps
  const char* NoPicture = nullptr;  // what a file Qt reads no picture from is said to be, if not Qt's words
};

// Reads file (its name's bytes) through the engine's file stream, which takes a regular file
// only and never waits. Refusals are reported about the file; false then.
bool ReadPicture(const std::string& file, const PictureReading& reading, IndexedPicture& picture, Console& console);

}  // namespace kitcli
