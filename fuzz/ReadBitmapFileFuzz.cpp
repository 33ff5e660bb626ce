// Any bytes, read as the load command reads a picture: LoadBitmapFile on a file holding
// them; then, for a picture it accepted, the "BMP Palette" colour step and the BMP writer.
// Built a second time with VELMORA_FUZZ_READER_ONLY, without the colour step: the colour
// reduction costs up to about a second per picture under the sanitizers, which would
// otherwise hold the reader itself to a few dozen inputs a second.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzTempFile.h"
#include "fuzz/Require.h"
#include "image/GBitmap.h"
#include "image/Palette.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = WriteFuzzTempFile(data, size);
  GBitmap image;
  const Outcome read = LoadBitmapFile(image, path);

  if (!image.Pixels) {
    // The file always opens, so a picture without pixels must have been refused in words.
    Require((read.Kind == OutcomeKind::NotEightBit || read.Kind == OutcomeKind::Refused) && !OutcomeText(read).empty(),
            "a picture was left without pixels but not refused with a reason");
    return 0;
  }
  Require(read.Ok(), "an accepted picture was also refused");
  const std::uint64_t count = image.InfoHeader.biSizeImage;
  const std::uint64_t start = image.FileHeader.bfOffBits;
  Require(start <= size && count <= size - start, "accepted pixels lie outside the file");
  Require(std::memcmp(image.Pixels.get(), data + start, count) == 0,
          "the pixels are not the file's bytes at bfOffBits");

#ifndef VELMORA_FUZZ_READER_ONLY
  // The "BMP Palette" colour step of an export. It works in place: the buffer and its
  // length stay.
  const std::uint8_t* const buffer = image.Pixels.get();
  OwnPaletteColourStep(image);
  Require(image.Pixels.get() == buffer && image.InfoHeader.biSizeImage == count,
          "the colour step replaced the pixel buffer or changed its length");
#endif

  TMemoryStream stream;
  WriteBitmapStream(image, stream);
  Require(static_cast<std::uint64_t>(stream.Size()) == PixelOffset + count,
          "the written image is not the headers, the colour table and the pixels");
  return 0;
}
