#include "image/GBitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/FileStream.h"
#include "platform/LargeBuffers.h"
#include "platform/Stream.h"
#include "platform/SysUtils.h"

GBitmap::GBitmap() : FileHeader{}, InfoHeader{}, Palette{}, Pixels{} {}

GBitmap::~GBitmap() { ReleasePixels(*this); }

void ReleasePixels(GBitmap& image) { image.Pixels.reset(); }

namespace {

enum class ReadOutcome { Accepted, NotEightBit, Damaged };

struct ReadResult {
  ReadOutcome outcome;
  const char* reason;  // why a damaged file was refused
};

// Fills count bytes at buffer from the source's bytes at offset; whatever the source does
// not hold reads as 0. ReadAt(offset, buffer, count) returns the number of bytes it got.
template <class Source>
void ReadFilled(Source& readAt, std::int64_t size, std::uint64_t offset, void* buffer,
                std::uint64_t count) {
  std::memset(buffer, 0, count);
  if (offset >= static_cast<std::uint64_t>(size)) return;
  const std::uint64_t available = static_cast<std::uint64_t>(size) - offset;
  readAt(offset, buffer, count < available ? count : available);
}

// Where the colour table lies and how many bytes of it the file holds. With the plain
// 40-byte header the table is always taken as the 1024 bytes at 54; behind a larger header
// it follows that header and has biClrUsed entries (0 meaning all 256).
void ReadColourTable(GBitmap& image, auto& readAt, std::int64_t size) {
  const BITMAPINFOHEADER& info = image.InfoHeader;
  std::uint64_t offset = PaletteOffset;
  std::uint64_t bytes = PaletteBytes;
  if (info.biSize > InfoHeaderBytes) {
    offset = sizeof(BITMAPFILEHEADER) + static_cast<std::uint64_t>(info.biSize);
    const std::uint64_t entries =
        info.biClrUsed == 0 || info.biClrUsed > PaletteEntries ? PaletteEntries : info.biClrUsed;
    bytes = entries * sizeof(RGBQUAD);
  }
  std::memset(image.Palette, 0, PaletteBytes);
  ReadFilled(readAt, size, offset, image.Palette, bytes);
}

// The number of pixel bytes: biSizeImage, or for an uncompressed 8-bit picture that leaves
// it 0, (width + row fill) x |height|. Returns false when that does not fit 32 bits.
bool PixelByteCount(const BITMAPINFOHEADER& info, std::uint64_t& count) {
  count = info.biSizeImage;
  if (count != 0 || info.biCompression != BI_RGB || info.biBitCount != 8) return true;
  if (info.biWidth < 0) return false;
  const std::uint64_t width = static_cast<std::uint32_t>(info.biWidth);
  const std::uint64_t height = info.biHeight < 0 ? -static_cast<std::int64_t>(info.biHeight)
                                                 : static_cast<std::int64_t>(info.biHeight);
  count = (width + RowFill(static_cast<std::uint32_t>(width))) * height;  // < 2^64: both < 2^32
  return count <= UINT32_MAX;
}

template <class Source>
ReadResult ReadImage(GBitmap& image, Source& readAt, std::int64_t size, bool eightBitOnly) {
  std::uint8_t head[BmpHeadBytes];
  ReadFilled(readAt, size, 0, head, sizeof head);
  const BmpHeaders headers = ReadBmpHeaders(head, std::size_t(std::min<std::int64_t>(size, BmpHeadBytes)));
  image.FileHeader = headers.File;
  image.InfoHeader = headers.Info;
  ReadColourTable(image, readAt, size);

  BITMAPINFOHEADER& info = image.InfoHeader;
  if (eightBitOnly && (info.biCompression != BI_RGB || info.biBitCount != 8))
    return {ReadOutcome::NotEightBit, nullptr};

  std::uint64_t count = 0;
  if (!PixelByteCount(info, count)) return {ReadOutcome::Damaged, "its picture size is not valid"};
  // Checked against the source before anything is allocated.
  const std::uint64_t start = image.FileHeader.bfOffBits;
  if (start > static_cast<std::uint64_t>(size) || count > static_cast<std::uint64_t>(size) - start)
    return {ReadOutcome::Damaged, "its pixel data runs past the end of the file"};

  std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[count ? count : 1]);
  if (!pixels) return {ReadOutcome::Damaged, "there is not enough memory for its pixels"};
  AdviseWholeUse(pixels.get(), count);
  if (readAt(start, pixels.get(), count) != count)
    return {ReadOutcome::Damaged, "its pixel data could not be read"};
  info.biSizeImage = static_cast<std::uint32_t>(count);
  image.Pixels = std::move(pixels);
  return {ReadOutcome::Accepted, nullptr};
}

}  // namespace

Outcome LoadBitmapFile(GBitmap& image, const std::string& fileName, std::vector<std::uint8_t>* head) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  if (!file.Ok()) return Failed(CannotOpenFileMessage(fileName));
  const std::int64_t size = file.Size();
  auto readAt = [&file](std::uint64_t offset, void* buffer, std::uint64_t count) {
    file.Seek(static_cast<std::int64_t>(offset), TSeekOrigin::soBeginning);
    return static_cast<std::uint64_t>(file.Read(buffer, static_cast<std::int64_t>(count)));
  };
  const ReadResult result = ReadImage(image, readAt, size, true);
  if (!file.Ok()) {
    ReleasePixels(image);
    return Refused("Cannot load " + fileName + ": " + file.ErrorText() + ".");
  }
  if (result.outcome == ReadOutcome::NotEightBit) return {OutcomeKind::NotEightBit, EightBitOnlyText};
  if (result.outcome == ReadOutcome::Damaged)
    return Refused("Cannot load " + fileName + ": the file is damaged (" + result.reason + ").");
  if (head) {
    head->clear();
    const std::uint32_t headBytes = image.FileHeader.bfOffBits;
    if (headBytes <= BitmapHeadLimit) {
      head->resize(headBytes);
      if (readAt(0, head->data(), headBytes) != headBytes || !file.Ok()) head->clear();
    }
  }
  return Done();
}

void ReadBitmapStream(GBitmap& image, TStream& stream) {
  auto readAt = [&stream](std::uint64_t offset, void* buffer, std::uint64_t count) {
    stream.Seek(static_cast<std::int64_t>(offset), TSeekOrigin::soBeginning);
    return static_cast<std::uint64_t>(stream.Read(buffer, static_cast<std::int64_t>(count)));
  };
  ReadImage(image, readAt, stream.Size(), false);
}

void WriteBitmapHeaders(const GBitmap& image, TStream& stream) {
  BITMAPFILEHEADER fileHeader = image.FileHeader;
  BITMAPINFOHEADER infoHeader = image.InfoHeader;
  // Written images always hold a 40-byte header, 256 colours at 54 and pixels at 1078; say so
  // where the record was read from another layout.
  const bool commonLayout = fileHeader.bfOffBits == PixelOffset &&
                            infoHeader.biSize == InfoHeaderBytes &&
                            (infoHeader.biClrUsed == 0 || infoHeader.biClrUsed == PaletteEntries);
  if (!commonLayout) {
    fileHeader.bfOffBits = PixelOffset;
    fileHeader.bfSize = PixelOffset + infoHeader.biSizeImage;
    infoHeader.biSize = InfoHeaderBytes;
    infoHeader.biClrUsed = PaletteEntries;
  }
  stream.Write(&fileHeader, sizeof fileHeader);
  stream.Write(&infoHeader, sizeof infoHeader);
  stream.Write(image.Palette, PaletteBytes);
}

void WriteBitmapStream(const GBitmap& image, TStream& stream) {
  WriteBitmapHeaders(image, stream);
  if (image.Pixels) stream.Write(image.Pixels.get(), image.InfoHeader.biSizeImage);
}
