#include "Convert.h"

#include <cstring>

#include "image/ConvertToEightBit.h"
#include "image/GBitmap.h"
#include "platform/Stream.h"

std::string TooLargeToConvert(const std::string& name, int width, int height) {
  return "Cannot convert " + name + ": the picture is too large (" + std::to_string(width) + " x " +
         std::to_string(height) + ").";
}

ConvertedForm ConvertedFormFor(PaletteSource source, const ColourChoices& choices) {
  const bool own = source == PaletteSource::BmpPalette;
  return {own ? OwnPaletteColours : PaletteEntries, own && choices.Dither};
}

std::optional<std::vector<std::uint8_t>> ConvertedBmp(const std::string& name, const std::vector<std::uint8_t>& rgba,
                                                      int width, int height, const ConvertedForm& form,
                                                      std::string& refusal) {
  const std::size_t count = std::size_t(width < 0 ? 0 : width) * std::size_t(height < 0 ? 0 : height);
  if (width < 1 || height < 1 || std::int64_t(count) > MaxConvertedPixels || rgba.size() != count * 4) {
    refusal = TooLargeToConvert(name, width, height);
    return std::nullopt;
  }
  // Transparency is dropped: every pixel keeps its colour without its alpha.
  std::vector<std::uint8_t> rgb(count * 3);
  for (std::size_t i = 0; i < count; ++i) std::memcpy(&rgb[3 * i], &rgba[4 * i], 3);
  GBitmap converted;
  ConvertToEightBit(converted, rgb.data(), width, height, form.Colours, form.Dither);
  TMemoryStream stream;
  WriteBitmapStream(converted, stream);
  return std::vector<std::uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}
