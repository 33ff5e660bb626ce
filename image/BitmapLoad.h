#pragma once
// BMP files decoded into the platform's bitmaps, for the preview and the export's levels. An
// 8-bit picture stays pf8bit with its index bytes and table (black past the table's end);
// any other depth becomes pf24bit. Each raises Exception in the platform's words:
// InvalidBitmapText for data that is no BMP picture it decodes, CannotOpenFileMessage for a
// file that cannot be opened, OutOfMemoryText or RunLengthTooLargeText for one too large. A
// failed load leaves the bitmap as it was.

#include <cstdint>
#include <span>
#include <string>

#include "image/BmpDecode.h"
#include "platform/Graphics.h"

class TStream;

void LoadBitmapPicture(TBitmap& target, const std::string& fileName);
// From the stream's position to its end.
void LoadBitmapPicture(TBitmap& target, TStream& stream);
// A file held in memory in two pieces, one straight after the other: headers written apart
// from the pixels they describe need no copy of the pixels to join them.
void LoadBitmapPicture(TBitmap& target, std::span<const std::uint8_t> head, std::span<const std::uint8_t> rest);
// The same, except that an uncompressed 8-bit picture whose rows all lie in rest is not
// copied: the bitmap reads them where they lie (rest must stay until the bitmap is changed
// or goes), for a picture that is only drawn from and never shown.
void ViewBitmapPicture(TBitmap& target, std::span<const std::uint8_t> head, std::span<const std::uint8_t> rest);

// A decoded picture as the bitmap: indexed 8-bit as pf8bit, anything else as pf24bit.
void ShowDecodedPicture(TBitmap& target, DecodedPicture&& picture);

// The platform's words for a refusal of the decoder.
const char* BmpRefusalText(BmpRefusal refusal);
