#pragma once
// Qt's image readers behind the platform's bitmaps: the pictures the bitmap does not decode
// itself (other depths, run-length data, other headers) and, for the programs that take any
// picture, the formats Qt reads.

#include "platform/Graphics.h"

// Qt's BMP reader as a picture decoder (TPictureDecoder).
void DecodeWithQt(const TPictureSource& source, TBitmap& target);
// Installs it behind the bitmaps (SetPictureDecoder).
void InstallQtPictureDecoder();
