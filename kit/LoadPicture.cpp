#include "kit/LoadPicture.h"

void LoadPicture(GBitmap& image, TBitmap& preview, const std::string& fileName) {
  ReleasePixels(image);
  preview.LoadFromFile(fileName);
  ReadBitmapFile(image, fileName);
}
