#pragma once
// The one BMP decoder of the engine: every layout (OS/2 1.x and 2.x headers, Windows headers
// of 40 to 124 bytes, a gap before the pixels, size fields of 0, rows top row first) and
// every depth (1, 4 and 8 bits of a colour table, uncompressed or run-length; 16, 24 and 32
// bits, with bit fields and alpha). Sizes are checked before anything is allocated.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Bmp.h"
#include "platform/Outcome.h"

// A picture as decoded: a colour table and its indices, or colours of its own. Rows top row
// first, without fill.
struct DecodedPicture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool Indexed = false;
  int BitCount = 0;  // the file's bits a pixel
  // Indexed: one table index a pixel. Otherwise red, green, blue and alpha, a byte each.
  std::vector<std::uint8_t> Pixels;
  // Indexed: the file's colour table, as many entries as it holds (1 to 256). An index past
  // its end shows black.
  std::vector<RGBQUAD> Colours;
};

enum class BmpHeaderKind { Core, Os2, Windows };

// What a BMP file's headers say, checked: a picture the decoder can decode, if the file
// holds what they promise.
struct BmpLayout {
  BmpHeaderKind Kind = BmpHeaderKind::Windows;
  std::uint32_t HeaderBytes = 0;  // the information header's size field
  std::int32_t Width = 0;
  std::int32_t Height = 0;  // of the picture, from 1
  bool TopDown = false;     // rows stored top row first
  std::uint16_t BitCount = 0;
  std::uint32_t Compression = BI_RGB;
  std::uint32_t Masks[4] = {};  // red, green, blue, alpha, for 16 and 32 bits
  std::uint64_t TableAt = 0;
  std::uint32_t TableEntries = 0;  // for 1, 4 and 8 bits
  std::uint32_t EntryBytes = 4;    // 3 behind an OS/2 1.x header
  std::uint64_t PixelsAt = 0;
  std::uint64_t RowBytes = 0;  // of an uncompressed row, fill included

  bool RunLength() const { return Compression == BI_RLE8 || Compression == BI_RLE4; }
  // The picture the window exports as it is: 8 bits of a colour table, uncompressed.
  bool EightBitUncompressed() const { return BitCount == 8 && Compression == BI_RGB; }
  // Rows times their size: the uncompressed pixel bytes the file must hold.
  std::uint64_t PixelBytes() const { return RowBytes * std::uint64_t(Height); }
};

// Why a file is no picture the decoder gives.
enum class BmpRefusal {
  None,
  NotBmp,     // no BMP, or one of a kind no decoder reads
  Damaged,    // its headers or colour table do not fit the file
  PixelsPastEnd,  // its rows run past the end of the file
  TooLarge,   // its bitmap would be too large
  RunLengthTooLarge,
};

// Why, in the words that follow "the file is damaged (".
Problem BmpRefusalProblem(BmpRefusal refusal);
// "Cannot load <name>: the file is damaged (<why>)."
Outcome BmpDamaged(const std::string& name, Problem why);

// The first bytes that tell all the headers say (the largest header and three masks).
inline constexpr std::size_t BmpLayoutBytes = FileHeaderBytes + 124 + 16;

// The layout of a file of fileSize bytes from its first bytes (BmpLayoutBytes of them, or
// the whole file when shorter); refusal says why not.
BmpLayout ReadBmpLayout(std::span<const std::uint8_t> head, std::uint64_t fileSize, BmpRefusal& refusal);

// Whether the export takes the file as it is, unconverted: an 8-bit uncompressed BMP, or a
// file whose plain header says it is one but which the decoder refuses (the export then
// says why it is damaged).
bool IsEightBitUncompressedBmp(std::span<const std::uint8_t> head, std::uint64_t fileSize);

// A file held in memory in one or two pieces, the second straight after the first.
struct BmpSource {
  std::span<const std::uint8_t> Head;
  std::span<const std::uint8_t> Rest;
  std::uint64_t Size() const { return Head.size() + Rest.size(); }
  // Copies count bytes from at on into to; false when the bytes end first.
  bool Read(std::uint64_t at, void* to, std::uint64_t count) const;
  // Where [at, at + count) lies in memory when it lies in one piece; otherwise null.
  const std::uint8_t* Direct(std::uint64_t at, std::uint64_t count) const;
};

// The colour table the layout gives (3 or 4 bytes an entry in the file).
std::vector<RGBQUAD> ReadBmpTable(const BmpSource& bytes, const BmpLayout& layout);

// Decodes a BMP file. Indexed for 1, 4 and 8 bits; colours for 16, 24 and 32. Pixels that
// run-length data skips or never reaches are index 0. A refusal leaves picture empty.
BmpRefusal DecodeBmp(const BmpSource& bytes, DecodedPicture& picture);
inline BmpRefusal DecodeBmp(std::span<const std::uint8_t> bytes, DecodedPicture& picture) {
  return DecodeBmp(BmpSource{bytes, {}}, picture);
}

// The table entry of an index, black past the table's end.
inline RGBQUAD ColourOf(const DecodedPicture& picture, std::uint8_t index) {
  return index < picture.Colours.size() ? picture.Colours[index] : RGBQUAD{0, 0, 0, 0};
}
