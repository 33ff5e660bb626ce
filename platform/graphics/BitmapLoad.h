#pragma once
// BMP files decoded into the platform's bitmaps, for the window's and the page's preview. An
// 8-bit picture stays pf8bit with its index bytes and table (black past the table's end);
// any other depth becomes pf24bit. Each raises Exception in the engine's words for the
// file (ReadBmpFile's, BmpRefusalOutcome's): the window takes a failed load as a raise. A
// failed load leaves the bitmap as it was.

#include <cstdint>
#include <span>
#include <string>

#include "image/BmpDecode.h"
#include "image/GBitmap.h"
#include "platform/graphics/Graphics.h"

class TStream;

void LoadBitmapPicture(TBitmap& target, const std::string& fileName);
// From the stream's position to its end.
void LoadBitmapPicture(TBitmap& target, TStream& stream);
// A file held in memory in two pieces, one straight after the other: headers written apart
// from the pixels they describe need no copy of the pixels to join them.
void LoadBitmapPicture(TBitmap& target, std::span<const std::uint8_t> head, std::span<const std::uint8_t> rest);
// What a load read (LoadPicture's ShowLoaded) as the bitmap: the file's bytes before its
// pixels and the pixels, or with both empty the file itself.
void ShowLoadedPicture(TBitmap& target, const std::string& fileName, std::span<const std::uint8_t> head,
                       std::span<const std::uint8_t> rows);

// A decoded picture as the bitmap: indexed 8-bit as pf8bit, anything else as pf24bit.
void ShowDecodedPicture(TBitmap& target, DecodedPicture&& picture);

// The processed picture of the export as the bitmap, pf8bit with its 256 colours; its rows
// must be whole (WrittenPictureRefusal None).
void ShowPicture(TBitmap& target, const GBitmap& image);
