// Any bytes through the preview's decoder, as the load command hands it a picture file;
// a decoded picture is then drawn into a 100 x 100 8-bit bitmap, as the page draws its
// preview smaller.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/Require.h"
#include "platform/graphics/BitmapLoad.h"
#include "platform/graphics/Graphics.h"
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
  Require(level.Width() == LevelSide && level.Height() == LevelSide && level.PixelFormat() == pf8bit,
          "drawing changed the level's size or format");
  return 0;
}
