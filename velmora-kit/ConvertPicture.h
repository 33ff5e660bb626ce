#pragma once
// --convert: any picture Qt reads, as the 8-bit BMP picture the export takes.

#include <QTemporaryFile>

#include <string>

#include "velmora-kit/CommandLine.h"

namespace kitcli {

// Whether the file is a BMP whose header gives 8 bits and no compression: the only pictures
// the window exports, which --convert leaves as they are.
bool IsEightBitUncompressedBmp(const std::string& file);

// Reads the picture and writes it into out as an 8-bit BMP file of at most maxColours
// colours (ConvertToEightBit; 63 for a picture whose own colours the export uses). False,
// with the reason reported, when it cannot.
bool ConvertPicture(const std::string& file, QTemporaryFile& out, Console& console, int maxColours = 256);

}  // namespace kitcli
