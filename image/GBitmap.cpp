#include "image/GBitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "image/BmpDecode.h"
#include "platform/FileStream.h"
#include "platform/LargeBuffers.h"
#include "platform/Stream.h"

GBitmap::GBitmap() : FileHeader{}, InfoHeader{}, Palette{}, Pixels{} {}

GBitmap::~GBitmap() { ReleasePixels(*this); }

void ReleasePixels(GBitmap& image) { image.Pixels.reset(); }

namespace {

enum class ReadOutcome { Accepted, NotEightBit, Damaged };

struct ReadResult {
  ReadOutcome outcome;
  Problem reason;  // why a damaged file was refused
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

// The colour table. Behind the plain 40-byte header it is always taken as the 1024 bytes at
// 54, whatever the header says it holds; behind any other it is the entries it holds (0
// past them).
void ReadColourTable(GBitmap& image, const BmpLayout& layout, auto& readAt, std::int64_t size) {
  std::memset(image.Palette, 0, PaletteBytes);
  if (layout.Kind == BmpHeaderKind::Windows && layout.HeaderBytes == InfoHeaderBytes &&
      layout.Compression == BI_RGB) {
    ReadFilled(readAt, size, PaletteOffset, image.Palette, PaletteBytes);
    return;
  }
  std::uint8_t table[PaletteBytes];
  const std::uint64_t bytes = std::uint64_t(layout.TableEntries) * layout.EntryBytes;
  ReadFilled(readAt, size, layout.TableAt, table, bytes);
  for (std::uint32_t i = 0; i < layout.TableEntries; ++i) {
    const std::uint8_t* e = table + i * layout.EntryBytes;
    image.Palette[i] = RGBQUAD{e[0], e[1], e[2], 0};
  }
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

// Headers the record holds in the common terms, for a picture behind an OS/2 header: the
// same picture as if it had been stored with the plain 40-byte one.
BITMAPINFOHEADER CommonInfoHeader(const BmpLayout& layout) {
  BITMAPINFOHEADER info{};
  info.biSize = InfoHeaderBytes;
  info.biWidth = layout.Width;
  info.biHeight = layout.TopDown ? -layout.Height : layout.Height;
  info.biPlanes = 1;
  info.biBitCount = layout.BitCount;
  info.biCompression = BI_RGB;
  info.biClrUsed = layout.TableEntries;
  return info;
}

template <class Source>
ReadResult ReadImage(GBitmap& image, Source& readAt, std::int64_t size, bool eightBitOnly) {
  std::uint8_t head[BmpLayoutBytes];
  ReadFilled(readAt, size, 0, head, sizeof head);
  const std::size_t headBytes = std::size_t(std::min<std::int64_t>(size, BmpLayoutBytes));
  std::memcpy(&image.FileHeader, head, sizeof image.FileHeader);
  std::memcpy(&image.InfoHeader, head + FileHeaderBytes, sizeof image.InfoHeader);
  BmpRefusal refusal;
  const BmpLayout layout = ReadBmpLayout({head, headBytes}, std::uint64_t(size), refusal);
  ReadFilled(readAt, size, PaletteOffset, image.Palette, PaletteBytes);

  BITMAPINFOHEADER& info = image.InfoHeader;
  // What the fields say where the decoder finds no picture, what it finds otherwise.
  const bool eightBit = refusal == BmpRefusal::None ? layout.EightBitUncompressed()
                                                    : info.biCompression == BI_RGB && info.biBitCount == 8;
  if (eightBitOnly && !eightBit) return {ReadOutcome::NotEightBit, Problem::None};
  if (refusal != BmpRefusal::None) return {ReadOutcome::Damaged, BmpRefusalProblem(refusal)};
  ReadColourTable(image, layout, readAt, size);
  if (layout.Kind != BmpHeaderKind::Windows) info = CommonInfoHeader(layout);

  std::uint64_t count = 0;
  if (!PixelByteCount(info, count)) return {ReadOutcome::Damaged, Problem::BmpSizeInvalid};
  // Checked against the source before anything is allocated.
  const std::uint64_t start = layout.PixelsAt;
  if (start > static_cast<std::uint64_t>(size) || count > static_cast<std::uint64_t>(size) - start)
    return {ReadOutcome::Damaged, Problem::BmpPixelsPastEnd};

  std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[count ? count : 1]);
  if (!pixels) return {ReadOutcome::Damaged, Problem::BmpNoMemory};
  AdviseWholeUse(pixels.get(), count);
  if (readAt(start, pixels.get(), count) != count)
    return {ReadOutcome::Damaged, Problem::BmpPixelsUnread};
  info.biSizeImage = static_cast<std::uint32_t>(count);
  // The record's pixels follow what comes before them in the file.
  image.FileHeader.bfOffBits = static_cast<std::uint32_t>(start);
  image.Pixels = std::move(pixels);
  return {ReadOutcome::Accepted, Problem::None};
}

}  // namespace

Outcome LoadBitmapFile(GBitmap& image, const std::string& fileName, std::vector<std::uint8_t>* head) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  if (!file.Ok()) return About(Failed(Problem::CannotOpenFile), fileName);
  const std::int64_t size = file.Size();
  auto readAt = [&file](std::uint64_t offset, void* buffer, std::uint64_t count) {
    file.Seek(static_cast<std::int64_t>(offset), TSeekOrigin::soBeginning);
    return static_cast<std::uint64_t>(file.Read(buffer, static_cast<std::int64_t>(count)));
  };
  const ReadResult result = ReadImage(image, readAt, size, true);
  if (!file.Ok()) {
    ReleasePixels(image);
    return About(Because(Refused(Problem::PictureNotLoaded), SystemFailed(file.ErrorText())), fileName);
  }
  if (result.outcome == ReadOutcome::NotEightBit) return As(OutcomeKind::NotEightBit, Refused(Problem::NotEightBit));
  if (result.outcome == ReadOutcome::Damaged) return BmpDamaged(fileName, result.reason);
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
