// Any bytes through the decoders Convert uses (BMP by the engine's own, PNG and JPEG by
// stb_image); a small decoded picture is then converted, as export --convert converts it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/Require.h"
#include "image/ConvertPicture.h"
#include "image/ConvertToEightBit.h"
#include "image/PictureDecode.h"

namespace {

// Converting costs far more per pixel than decoding; larger pictures are decoded only.
constexpr std::int64_t ConvertedLimit = 64 * 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodedPicture picture;
  Outcome why;
  const PictureDecoded decoded = DecodePicture({data, size}, "fuzz", picture, why);
  if (decoded != PictureDecoded::Decoded) {
    Require(picture.Pixels.empty(), "a refused picture kept pixels");
    Require(decoded == PictureDecoded::NotRead || !OutcomeText(why).empty(), "a refusal without its reason");
    return 0;
  }
  const std::int64_t pixels = std::int64_t(picture.Width) * picture.Height;
  Require(picture.Width > 0 && picture.Height > 0 && pixels <= MaxConvertedPixels, "a decoded picture of no size");
  Require(picture.Pixels.size() == std::size_t(pixels) * (picture.Indexed ? 1 : 4), "pixels of another size");
  if (pixels > ConvertedLimit) return 0;
  int colours = 0;
  const auto bmp = ConvertedBmpFile(picture, PaletteEntries, false, colours);
  Require(colours >= 1 && colours <= PaletteEntries && !bmp.empty(), "a conversion of no colours");
  return 0;
}
