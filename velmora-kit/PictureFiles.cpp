/*
 * Fills the caller's bitmap record from a picture file by one of three routes, chosen from the
 * file's bytes. An 8-bit uncompressed BMP goes to the engine's own loader, any other BMP to the
 * engine's decoder, and every other kind to the Gui module. A picture with no colour table is
 * refused, or, where the caller asked to convert, turned into a BMP in memory and read back
 * through the bitmap reader. Each refusal is put on the console where it is found, so a caller
 * only has to pass the false on.
 */
#include "velmora-kit/PictureFiles.h"

#include <algorithm>
#include <vector>

#include "image/BitmapRows.h"
#include "image/ConvertPicture.h"
#include "image/GBitmap.h"
#include "image/PictureDecode.h"
#include "platform/FileStream.h"
#include "platform/Bmp.h"
#include "platform/Stream.h"
#include "velmora-kit/GuiModule.h"

namespace kitcli {

namespace {

constexpr const char* ConvertAdvice = "give --convert to match its colours to the kit range";

// Whether the record holds a picture, every row of it.
bool Whole(const GBitmap& picture) { return picture.InfoHeader.biHeight != 0 && HoldsAllRows(picture); }

// The record of a picture the engine's decoder gave as table indices, top row first.
void TakeIndexed(const DecodedPicture& decoded, GBitmap& picture) {
  // The record gets its size first, as the colours and rows below are written into it.
  NewPicture(picture, decoded.Width, decoded.Height);
  picture.InfoHeader.biClrUsed = std::uint32_t(decoded.Colours.size());
  std::copy(decoded.Colours.begin(), decoded.Colours.end(), picture.Palette);
  const std::size_t width = std::size_t(decoded.Width);
  // The decoded pixels are packed without padding, so with a width of 5 row 2 starts at 10.
  // PictureRow finds the target row, which keeps this loop free of the record's own layout.
  for (std::int32_t y = 0; y < decoded.Height; ++y)
    std::copy_n(decoded.Pixels.begin() + std::ptrdiff_t(std::size_t(y) * width), width, PictureRow(picture, y));
}

// Returns false in every case, so that a caller can write Whole(picture) || Damaged(file,
// console).
bool Damaged(const std::string& file, Console& console) {
  Fail(console, file, OutcomeText(BmpDamaged(file, Problem::BmpFewerPixels)));
  return false;
}

// The picture turned into an 8-bit one of up to 256 colours, as export --convert turns it:
// decoded by the engine where it reads the picture's kind, by Qt otherwise.
bool Converted(const std::vector<std::uint8_t>& bytes, const DecodedPicture* decoded, const std::string& file,
               GBitmap& picture, Console& console) {
  std::vector<std::uint8_t> bmp;
  int colours = 0;
  std::string why;
  DecodedPicture engine;
  // A caller that has decoded the picture already passes it in and saves a second decoding.
  // Otherwise decoded is pointed at the local engine, which lives until the function ends.
  if (!decoded) {
    Outcome refused;
    switch (DecodePicture(bytes, file, engine, refused)) {
      case PictureDecoded::Decoded: decoded = &engine; break;
      case PictureDecoded::Refused: Fail(console, file, OutcomeText(refused)); return false;
      // Leaves decoded null, which sends the picture to Qt below.
      case PictureDecoded::NotRead: break;
    }
  }
  if (decoded) {
    bmp = ConvertedBmpFile(*decoded, PaletteEntries, false, colours);
  } else {
    const GuiServices* gui = Gui(why);
    if (!gui || !gui->ConvertPicture(bytes, file, PaletteEntries, false, bmp, colours, why)) {
      // With no module, why holds the reason it could not be had and is wrapped as a failed
      // conversion; with one, why is the converter's own words.
      Fail(console, file, gui ? why : OutcomeText(NotConverted(file, SystemFailed(why))));
      return false;
    }
  }
  TMemoryStream stream;
  stream.Write(bmp.data(), std::int64_t(bmp.size()));
  ReadBitmapStream(picture, stream);
  if (!Whole(picture)) return Damaged(file, console);
  Say(console, file + ": converted to 8-bit, " + std::to_string(colours) + (colours == 1 ? " colour" : " colours"));
  return true;
}

// A BMP of another kind, by the engine's decoder: its values and table, or its colours.
bool ReadOtherBmp(const std::vector<std::uint8_t>& bytes, const std::string& file, const PictureReading& reading,
                  GBitmap& picture, Console& console) {
  DecodedPicture decoded;
  Outcome why;
  // NotRead counts as a failure here too: a BMP is not handed on to Qt.
  if (DecodePicture(bytes, file, decoded, why) != PictureDecoded::Decoded) {
    Fail(console, file, OutcomeText(why));
    return false;
  }
  // A picture that has a table keeps its values and colours even when conversion was asked for.
  if (decoded.Indexed) {
    TakeIndexed(decoded, picture);
    return true;
  }
  if (reading.Convert) return Converted(bytes, &decoded, file, picture, console);
  Fail(console, file, NotIndexedText);
  if (reading.ConvertOffered) Hint(console, ConvertAdvice);
  return false;
}

}  // namespace

bool ReadPicture(const std::string& file, const PictureReading& reading, GBitmap& picture, Console& console) {
  // Done before anything can fail, so that an unreadable file does not leave an earlier picture in
  // the record.
  ReleasePixels(picture);
  std::vector<std::uint8_t> bytes;
  if (const Outcome read = ReadWholeFile(file, bytes, MaxBitmapBytes); !read) {
    Fail(console, file, OutcomeText(NotLoaded(file, read)));
    return false;
  }
  if (PictureKindOf(bytes) == PictureKind::Bmp) {
    // The kind is judged from the bytes in memory, while LoadBitmapFile below opens the file again
    // by name.
    if (!IsEightBitUncompressedBmp(bytes, bytes.size())) return ReadOtherBmp(bytes, file, reading, picture, console);
    // The window's own load, with its words for a damaged file.
    const Outcome loaded = LoadBitmapFile(picture, file);
    if (loaded) return Whole(picture) || Damaged(file, console);
    // NotEightBit is the one failure that still has another route, the decoder; the others end
    // here.
    if (loaded.Kind != OutcomeKind::NotEightBit) {
      Fail(console, file, OutcomeText(loaded));
      return false;
    }
    return ReadOtherBmp(bytes, file, reading, picture, console);
  }
  std::string why;
  const GuiServices* gui = Gui(why);
  if (!gui) {
    Fail(console, file, OutcomeText(About(Because(OutcomeKind::Failed, Problem::FileNotRead, SystemFailed(why)), file)));
    return false;
  }
  switch (gui->ReadIndexedPicture(bytes, file, picture, why)) {
    case PictureRead::Indexed:
      return Whole(picture) || Damaged(file, console);
    case PictureRead::Unreadable:
      Fail(console, file, reading.NoPicture ? reading.NoPicture : why);
      return false;
    case PictureRead::NotIndexed:
      if (reading.Convert) return Converted(bytes, nullptr, file, picture, console);
      Fail(console, file, why);
      if (reading.ConvertOffered) Hint(console, ConvertAdvice);
      return false;
  }
  return false;
}

}  // namespace kitcli
