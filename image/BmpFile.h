#pragma once
// A BMP file read as far as the decoder needs it, and the words for a picture the decoder
// refuses.

#include <cstdint>
#include <string>
#include <vector>

#include "image/BmpDecode.h"
#include "platform/Outcome.h"

// A failure worded as the preview's decoder words it: InvalidBitmap for data that is no BMP
// picture the decoder gives, OutOfMemory or RunLengthTooLarge for one too large.
Outcome BmpRefusalOutcome(BmpRefusal refusal);

// The file up to the end of its rows (run-length data: to the end of the file) into bytes,
// checked by the decoder's layout before more than its headers are read. Failed with
// CannotOpenFile for a file that cannot be opened, BmpRefusalOutcome's words for one the
// decoder refuses or that ends early.
Outcome ReadBmpFile(const std::string& fileName, std::vector<std::uint8_t>& bytes);
