/*
 * Brings a picture from the engine's decoder or the browser's pixels into one DecodedPicture form,
 * then makes an 8-bit BMP of it. ConvertedFormFor settles the colour limit and dithering that
 * ConvertedBmp applies.
 */
#include "Convert.h"

#include "image/ConvertPicture.h"
#include "image/ConvertToEightBit.h"
#include "image/PictureDecode.h"

ConvertedForm ConvertedFormFor(PaletteSource source, const ColourChoices& choices) {
  const bool own = source == PaletteSource::BmpPalette;
  return {own ? OwnPaletteColours : PaletteEntries, own && choices.Dither};
}

std::optional<DecodedPicture> BrowserPicture(const std::string& name, std::vector<std::uint8_t>&& rgba, int width,
                                             int height, Outcome& refusal) {
  // Negative sides count as zero, since cast to an unsigned size they would become huge.
  const std::size_t count = std::size_t(width < 0 ? 0 : width) * std::size_t(height < 0 ? 0 : height);
  // Four bytes a pixel: a 2 x 3 picture must come with exactly 24 bytes.
  if (width < 1 || height < 1 || std::int64_t(count) > MaxConvertedPixels || rgba.size() != count * 4) {
    refusal = TooLargeToConvert(name, width, height);
    return std::nullopt;
  }
  DecodedPicture picture;
  picture.Width = width;
  picture.Height = height;
  picture.BitCount = 32;
  picture.Pixels = std::move(rgba);
  return picture;
}

std::optional<EngineDecoding> DecodeInEngine(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  EngineDecoding decoding;
  DecodedPicture picture;
  // No value at all means the kind is not read here; a refusal is a value whose Picture is empty,
  // so the two must stay distinct.
  switch (DecodePicture(bytes, name, picture, decoding.Refusal)) {
    case PictureDecoded::NotRead: return std::nullopt;
    case PictureDecoded::Decoded: decoding.Picture = std::move(picture); break;
    case PictureDecoded::Refused: break;
  }
  return decoding;
}

std::vector<std::uint8_t> ConvertedBmp(const DecodedPicture& picture, const ConvertedForm& form) {
  int colours = 0;
  return ConvertedBmpFile(picture, form.Colours, form.Dither, colours);
}
