#pragma once
// The pictures the engine decodes itself, so that every front end converts a picture from
// the same pixels: BMP by its own decoder (image/BmpDecode.h), PNG and JPEG by stb_image.
// PNG of 16 bits a channel is rounded to 8; a JPEG's orientation tag is not applied.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/BmpDecode.h"

enum class PictureKind { Bmp, Png, Jpeg, Other };

// What the first bytes say the file is.
PictureKind PictureKindOf(std::span<const std::uint8_t> bytes);

enum class PictureDecoded {
  Decoded,
  Refused,  // a picture of a kind the engine reads, damaged or too large; why says so
  NotRead,  // no picture of a kind the engine reads
};

// The picture of the bytes (name is the file's, for why). PNG and JPEG always decode to
// colours (red, green, blue, alpha); BMP as DecodeBmp gives it. Nothing is allocated for a
// picture of more than MaxConvertedPixels pixels, which is refused as too large to convert.
PictureDecoded DecodePicture(std::span<const std::uint8_t> bytes, const std::string& name, DecodedPicture& picture,
                             Outcome& why);
// The same from bytes it may use up as it decodes (a PNG's image data is gathered where it
// lies rather than in a copy); they are released, empty, when it returns, except for a
// picture of a kind the engine does not read (NotRead), whose bytes are left as they were.
PictureDecoded DecodePicture(std::vector<std::uint8_t>&& bytes, const std::string& name, DecodedPicture& picture,
                             Outcome& why);

// "Cannot load <name>: <why>." and "Cannot convert <name>: <why>.", of why's kind.
Outcome NotLoaded(const std::string& name, Outcome why);
Outcome NotConverted(const std::string& name, Outcome why);
// "Cannot convert <name>: the picture is too large (<width> x <height>)."
Outcome TooLargeToConvert(const std::string& name, std::int64_t width, std::int64_t height);
