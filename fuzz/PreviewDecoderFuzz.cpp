// Any bytes through the preview's decoder, as the load command hands it a picture file;
// a decoded picture is then scaled into a 100 x 100 8-bit bitmap, as a level rendering does.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/Require.h"
#include "image/BitmapLoad.h"
#include "platform/Bmp.h"
#include "platform/Graphics.h"
#include "platform/Stream.h"
#include "platform/SysUtils.h"

namespace {

constexpr int LevelSide = 100;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream stream;
  stream.Write(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);

  TBitmap picture;
  try {
    LoadBitmapPicture(picture, stream);
  } catch (const Exception&) {
    // A refusal in the platform's own words is the expected end for most inputs.
    Require(picture.Empty(), "a failed load changed the bitmap");
    return 0;
  }
  if (picture.Empty()) return 0;
  Require(picture.Width() > 0 && picture.Height() > 0, "a decoded picture has a negative size");

  TBitmap level;
  level.SetWidth(LevelSide);
  level.SetHeight(LevelSide);
  level.SetPixelFormat(pf8bit);
  level.SetPalette(picture.Palette());
  level.Canvas()->StretchDraw(Rect(0, 0, LevelSide, LevelSide), picture);

  TMemoryStream saved;
  level.SaveToStream(saved);
  Require(saved.Size() == PixelOffset + LevelSide * LevelSide,
          "the level is not saved as a 1078-byte head and 100 x 100 pixels");
  return 0;
}
