#pragma once
// A BMP file read as far as the decoder needs it, and the platform's words for a picture
// the decoder refuses.

#include <cstdint>
#include <string>
#include <vector>

#include "image/BmpDecode.h"

// InvalidBitmapText for data that is no BMP picture the decoder gives, OutOfMemoryText or
// RunLengthTooLargeText for one too large.
const char* BmpRefusalText(BmpRefusal refusal);

// The file up to the end of its rows (run-length data: to the end of the file), checked by
// the decoder's layout before more than its headers are read. Raises Exception in the
// platform's words: CannotOpenFileMessage for a file that cannot be opened, BmpRefusalText
// for one the decoder refuses or that ends early.
std::vector<std::uint8_t> ReadBmpFile(const std::string& fileName);
