#pragma once
// The load command after its dialog, shared by the window and the command line.

#include <string>

#include "image/GBitmap.h"
#include "platform/Graphics.h"

// Releases the working image's pixels, decodes the file into the preview (which raises
// Exception when it cannot, leaving the preview as it was), then reads the same file into
// the working image, which refuses with a message any picture but an 8-bit uncompressed
// one. Afterwards the working image holds pixels exactly when the picture can be exported.
void LoadPicture(GBitmap& image, TBitmap& preview, const std::string& fileName);
