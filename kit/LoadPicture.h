#pragma once
// The load command after its dialog, shared by the window, the command line and the page.

#include <string>

#include "image/GBitmap.h"
#include "platform/Graphics.h"
#include "platform/Outcome.h"

// Whether anybody sees the preview of the load, or it is only the export's to make anew.
enum class PreviewUse { Shown, ForExport };

// Releases the working image's pixels, then loads the file into the working image, which
// takes only an 8-bit uncompressed picture, and into the preview. The preview decoder
// raises Exception when it cannot decode the file; the preview is then left empty, as the
// working image is. A picture the working image refuses is still shown in the preview, and
// the refusal is returned (not eight-bit, or refused for a damaged file). Afterwards the
// working image holds pixels exactly when the picture can be exported. A preview for the
// export only may read the working image's rows where they lie, and must not outlive them.
Outcome LoadPicture(GBitmap& image, TBitmap& preview, const std::string& fileName,
                    PreviewUse use = PreviewUse::Shown);
