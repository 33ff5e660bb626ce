#pragma once
// Qt's image readers behind the platform's bitmaps: the pictures the bitmap does not decode
// itself (other depths, run-length data, other headers) and, for the programs that take any
// picture, the formats Qt reads.

// Installs Qt's BMP reader as the bitmaps' picture decoder (SetPictureDecoder).
void InstallQtPictureDecoder();
