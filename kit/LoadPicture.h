#pragma once
// The load command after its dialog, shared by the window, the command line and the page.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "image/GBitmap.h"
#include "platform/Outcome.h"

// How a front end shows the picture a load read: the file's bytes before its pixels and the
// pixels, when those hold all of the picture's rows; otherwise both empty, and the file is
// to be decoded whole.
using ShowLoaded = std::function<void(std::span<const std::uint8_t> head, std::span<const std::uint8_t> rows)>;

// Releases the working image's pixels, then loads the file into the working image, which
// takes only an 8-bit uncompressed picture, and hands it to show. A picture the working
// image refuses as not eight-bit is still shown; a damaged file is not, and the refusal is
// returned. What show raises goes through, the working image then holding what it held
// before, as if the file had never been read. Afterwards the working image holds pixels
// exactly when the picture can be exported.
Outcome LoadPicture(GBitmap& image, const std::string& fileName, const ShowLoaded& show);

// The same for an export alone, where nobody sees the picture: a file that the preview's
// decoder would refuse fails alike, in its words (ReadBmpFile), the working image then
// holding what it held before.
Outcome LoadPicture(GBitmap& image, const std::string& fileName);
