#include "platform/Graphics.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "platform/NearestColour.h"
#include "platform/QtConvert.h"
#include "platform/Stream.h"
#include "platform/SysUtils.h"

namespace {

// The BMP layout that SaveToStream writes.
constexpr std::uint16_t BmpSignature = 0x4D42;  // "BM"
constexpr std::uint32_t FileHeaderBytes = 14;
constexpr std::uint32_t InfoHeaderBytes = 40;
constexpr std::uint32_t TableEntryBytes = 4;
constexpr std::uint32_t TableBytes = PaletteSize * TableEntryBytes;
// Where the bit count sits in the information header, by the header's kind.
constexpr std::uint32_t CoreHeaderBytes = 12;  // OS/2 1.x: 16-bit width and height
constexpr int CoreBitCountOffset = 24;
constexpr int InfoBitCountOffset = 28;
constexpr int PixelOffsetOffset = 10;  // bfOffBits
constexpr int CoreWidthOffset = 18, CoreHeightOffset = 20;
constexpr int InfoWidthOffset = 18, InfoHeightOffset = 22;
constexpr int BitCountSniffBytes = 30;
// Bit fields sit at byte 54, behind a 40-byte header or inside a larger one.
constexpr int BitFieldsOffset = 54;
constexpr int BmpSniffBytes = BitFieldsOffset + 12;
constexpr std::uint32_t BitFieldsCompression = 3;
constexpr std::uint32_t RunLength8Compression = 1, RunLength4Compression = 2;
constexpr int CompressionOffset = 30;
constexpr int PlanesOffset = 26;
constexpr int ColoursUsedOffset = 46;
// Information headers of the usual kinds: Windows 3, 4 and 5.
constexpr std::uint32_t PlainHeaderBytes[] = {40, 108, 124};
// Rows read from a file at a time.
constexpr std::size_t ReadBlockBytes = std::size_t(1) << 20;
// A 16-bit pixel without bit fields: five bits each of red, green and blue.
constexpr std::uint32_t Default16BitMasks[3] = {0x7C00, 0x03E0, 0x001F};
constexpr int DecoderLimitMegabytes = int(MaxBitmapBytes / (1024 * 1024));

constexpr std::uint32_t RowBytes(std::uint32_t width, std::uint32_t bytesPerPixel) {
  return (width * bytesPerPixel + 3) / 4 * 4;
}

std::int64_t BufferBytes(int width, int height, int bytesPerPixel) {
  return std::int64_t(width) * height * bytesPerPixel;
}

class ByteWriter {
public:
  void U16(std::uint16_t v) { Put(v, 2); }
  void U32(std::uint32_t v) { Put(v, 4); }
  void I32(std::int32_t v) { Put(std::uint32_t(v), 4); }
  void Byte(std::uint8_t v) { bytes.push_back(v); }
  std::vector<std::uint8_t> bytes;

private:
  void Put(std::uint32_t v, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
  }
};

}  // namespace

TPalette DefaultPalette() {
  TPalette palette;
  for (int i = 0; i < PaletteSize; ++i) {
    palette[i].Red = std::uint8_t(((i >> 5) & 7) * 255 / 7);
    palette[i].Green = std::uint8_t(((i >> 2) & 7) * 255 / 7);
    palette[i].Blue = std::uint8_t((i & 3) * 255 / 3);
  }
  return palette;
}

// A file held in memory in two pieces, one after the other, read as one.
class PiecesDevice final : public QIODevice {
public:
  PiecesDevice(const void* first, std::size_t firstBytes, const void* second, std::size_t secondBytes)
      : pieces_{{{static_cast<const char*>(first), qint64(firstBytes)},
                 {static_cast<const char*>(second), qint64(secondBytes)}}} {}

  bool isSequential() const override { return false; }
  qint64 size() const override { return pieces_[0].bytes + pieces_[1].bytes; }

  // Where bytes [at, at + count) of the file lie in memory, when they lie in one piece.
  const char* Direct(qint64 at, qint64 count) const {
    for (const Piece& piece : pieces_) {
      if (at >= 0 && count <= piece.bytes && at <= piece.bytes - count) return piece.data + at;
      at -= piece.bytes;
    }
    return nullptr;
  }

protected:
  qint64 readData(char* data, qint64 maxSize) override {
    qint64 done = 0;
    qint64 at = pos();
    for (const Piece& piece : pieces_) {
      if (at < piece.bytes) {
        const qint64 n = std::min(maxSize - done, piece.bytes - at);
        if (n > 0) std::memcpy(data + done, piece.data + at, std::size_t(n));
        done += n;
        at = 0;
      } else {
        at -= piece.bytes;
      }
    }
    return done;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  struct Piece {
    const char* data;
    qint64 bytes;
  };
  std::array<Piece, 2> pieces_;
};

// Where bytes [at, at + count) of a device held in memory lie, or null.
const std::uint8_t* DirectBytes(const QIODevice& device, qint64 at, qint64 count) {
  if (const auto* pieces = dynamic_cast<const PiecesDevice*>(&device))
    return reinterpret_cast<const std::uint8_t*>(pieces->Direct(at, count));
  if (const auto* memory = dynamic_cast<const QBuffer*>(&device)) {
    const QByteArray& data = memory->data();
    if (at >= 0 && count <= data.size() && at <= data.size() - count)
      return reinterpret_cast<const std::uint8_t*>(data.constData()) + at;
  }
  return nullptr;
}

// Decodes BMP data with Qt's reader into a bitmap.
struct TBitmapLoader {
  static void Load(QIODevice& device, TBitmap& target) {
    const QByteArray head = device.peek(BmpSniffBytes);
    if (!PixelDataFits(head, device)) throw Exception(InvalidBitmapText);
    RefuseOversized(head);
    if (LoadPlainEightBit(device, head, target)) return;
    QImageReader reader(&device, "bmp");
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(DecoderLimitMegabytes);
    QImage image;
    if (!reader.read(&image) || image.isNull()) throw Exception(InvalidBitmapText);

    const int width = image.width();
    const int height = image.height();
    if (IsEightBit(head) && image.format() == QImage::Format_Indexed8) {
      TPalette palette{};  // entries the file does not hold are black
      const QList<QRgb> table = image.colorTable();
      for (int i = 0; i < std::min<int>(PaletteSize, int(table.size())); ++i)
        palette[i] = {std::uint8_t(qRed(table[i])), std::uint8_t(qGreen(table[i])),
                      std::uint8_t(qBlue(table[i]))};
      std::vector<std::uint8_t> pixels;
      pixels.reserve(std::size_t(BufferBytes(width, height, 1)));
      for (int y = 0; y < height; ++y)
        pixels.insert(pixels.end(), image.constScanLine(y), image.constScanLine(y) + width);
      target.Assign(width, height, pf8bit, palette, std::move(pixels));
      return;
    }
    // Qt converts to our byte order (blue, green, red) itself, which keeps a large picture
    // of few bytes (a run-length file, say) to a row copy here.
    if (BufferBytes(width, height, 3) > MaxBitmapBytes) throw Exception(OutOfMemoryText);
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    image = QImage();
    if (bgr.isNull()) throw Exception(OutOfMemoryText);
    const std::size_t rowBytes = std::size_t(width) * 3;
    std::vector<std::uint8_t> pixels;
    pixels.reserve(rowBytes * std::size_t(height));
    for (int y = 0; y < height; ++y)
      pixels.insert(pixels.end(), bgr.constScanLine(y), bgr.constScanLine(y) + rowBytes);
    if (const auto scale = ChannelScaleFor(head)) {
      for (std::size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = scale->blue[pixels[i]];
        pixels[i + 1] = scale->green[pixels[i + 1]];
        pixels[i + 2] = scale->red[pixels[i + 2]];
      }
    }
    target.Assign(width, height, pf24bit, target.palette_, std::move(pixels));
  }

  // The common 8-bit picture (a plain information header, its colour table right behind it,
  // then the rows, uncompressed) read straight into the bitmap's rows: the same bitmap that
  // Qt's reader gives, without a whole picture in between. Into a bitmap of the same size
  // and kind, from memory, the rows are written in place, since nothing can fail by then.
  // False, having read nothing, for any other file.
  static bool LoadPlainEightBit(QIODevice& device, const QByteArray& head, TBitmap& target) {
    if (device.isSequential() || head.size() < BmpSniffBytes || Read(head, 0, 2) != BmpSignature) return false;
    const std::uint32_t headerBytes = Read(head, FileHeaderBytes, 4);
    const std::int32_t width = std::int32_t(Read(head, InfoWidthOffset, 4));
    const std::int32_t height = std::int32_t(Read(head, InfoHeightOffset, 4));
    const std::uint32_t colours = Read(head, ColoursUsedOffset, 4);
    const std::uint32_t entries = colours == 0 ? PaletteSize : colours;
    const std::int64_t tableAt = std::int64_t(FileHeaderBytes) + headerBytes;
    const bool plain = std::find(std::begin(PlainHeaderBytes), std::end(PlainHeaderBytes), headerBytes) !=
                       std::end(PlainHeaderBytes);
    if (!plain || Read(head, PlanesOffset, 2) != 1 || BitCount(head) != 8 || Read(head, CompressionOffset, 4) != 0 ||
        width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min() || colours > PaletteSize ||
        Read(head, PixelOffsetOffset, 4) != tableAt + std::int64_t(entries) * TableEntryBytes)
      return false;
    const int rows = std::abs(height);
    const std::size_t rowBytes = RowBytes(std::uint32_t(width), 1);
    const std::int64_t pixelsAt = tableAt + std::int64_t(entries) * TableEntryBytes;
    if (device.size() - pixelsAt < std::int64_t(rowBytes) * rows) return false;  // Qt decides

    TPalette palette{};  // entries the file does not hold are black
    QByteArray table(qsizetype(entries * TableEntryBytes), Qt::Uninitialized);
    if (!device.seek(tableAt) || device.read(table.data(), table.size()) != table.size()) return false;
    for (std::uint32_t i = 0; i < entries; ++i) {
      const auto* e = reinterpret_cast<const std::uint8_t*>(table.constData()) + i * TableEntryBytes;
      palette[i] = {e[2], e[1], e[0]};
    }

    // Row y of the picture is row y of the file when it is stored top row first.
    const auto fileRow = [&](int y) { return height < 0 ? y : rows - 1 - y; };
    const std::size_t count = std::size_t(width) * std::size_t(rows);
    if (const std::uint8_t* from = DirectBytes(device, pixelsAt, std::int64_t(rowBytes) * rows)) {
      const bool inPlace = target.format_ == pf8bit && target.width_ == width && target.height_ == rows;
      std::vector<std::uint8_t> fresh;
      if (!inPlace) fresh.resize(count);
      std::uint8_t* to = inPlace ? target.pixels_.data() : fresh.data();
      for (int y = 0; y < rows; ++y)
        std::memcpy(to + std::size_t(y) * std::size_t(width), from + std::size_t(fileRow(y)) * rowBytes,
                    std::size_t(width));
      if (inPlace) {
        target.palette_ = palette;
        target.Changed();
      } else {
        target.Assign(width, rows, pf8bit, palette, std::move(fresh));
      }
      device.seek(device.size());
      return true;
    }

    // From a file: a block of rows at a time through a small buffer.
    std::vector<std::uint8_t> pixels(count);
    const int blockRows = int(std::max<std::size_t>(1, ReadBlockBytes / rowBytes));
    std::vector<std::uint8_t> block(std::size_t(std::min(blockRows, rows)) * rowBytes);
    if (!device.seek(pixelsAt)) throw Exception(InvalidBitmapText);
    for (int first = 0; first < rows; first += blockRows) {
      const int n = std::min(blockRows, rows - first);
      const qint64 bytes = qint64(n) * qint64(rowBytes);
      if (device.read(reinterpret_cast<char*>(block.data()), bytes) != bytes) throw Exception(InvalidBitmapText);
      for (int r = 0; r < n; ++r) {
        const int y = height < 0 ? first + r : rows - 1 - (first + r);
        std::memcpy(pixels.data() + std::size_t(y) * std::size_t(width), block.data() + std::size_t(r) * rowBytes,
                    std::size_t(width));
      }
    }
    target.Assign(width, rows, pf8bit, palette, std::move(pixels));
    return true;
  }

  static std::uint32_t Read(const QByteArray& head, int at, int bytes) {
    if (head.size() < at + bytes) return 0;
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(head[at + i]);
    return v;
  }

  static std::uint32_t BitCount(const QByteArray& head) {
    if (head.size() < BitCountSniffBytes) return 0;
    const bool core = Read(head, FileHeaderBytes, 4) == CoreHeaderBytes;
    return Read(head, core ? CoreBitCountOffset : InfoBitCountOffset, 2);
  }

  // Whether the file can hold the rows an uncompressed picture claims. Qt would decode a
  // cut-short file into a picture of the claimed size, so a few bytes could ask for
  // hundreds of megabytes; such a file is refused, as the file reader refuses it.
  // Run-length data has no such bound and is left to the allocation limit.
  static bool PixelDataFits(const QByteArray& head, const QIODevice& device) {
    if (device.isSequential() || head.size() < BitCountSniffBytes) return true;
    const bool core = Read(head, FileHeaderBytes, 4) == CoreHeaderBytes;
    const std::uint32_t compression = core ? 0 : Read(head, CompressionOffset, 4);
    if (compression != 0 && compression != BitFieldsCompression) return true;
    const std::int64_t width = core ? std::int64_t(Read(head, CoreWidthOffset, 2))
                                    : std::int32_t(Read(head, InfoWidthOffset, 4));
    const std::int64_t height = core ? std::int64_t(Read(head, CoreHeightOffset, 2))
                                     : std::int32_t(Read(head, InfoHeightOffset, 4));
    const std::int64_t rowBytes = (std::abs(width) * BitCount(head) + 31) / 32 * 4;
    if (rowBytes == 0 || height == 0) return true;  // Qt refuses an empty picture itself
    const std::int64_t available = device.size() - std::int64_t(Read(head, PixelOffsetOffset, 4));
    return available >= 0 && std::abs(height) <= available / rowBytes;
  }

  // Refuses, before anything is decoded, a picture whose bitmap would not fit in
  // MaxBitmapBytes, or in MaxRunLengthBitmapBytes for a run-length one.
  static void RefuseOversized(const QByteArray& head) {
    if (head.size() < BitCountSniffBytes || Read(head, FileHeaderBytes, 4) == CoreHeaderBytes)
      return;  // too short for Qt anyway, or an uncompressed OS/2 file that holds its rows
    // Each side is at most 2^31, so the product fits; the bytes per pixel divide the limit.
    const std::int64_t pixels = std::abs(std::int64_t(std::int32_t(Read(head, InfoWidthOffset, 4)))) *
                                std::abs(std::int64_t(std::int32_t(Read(head, InfoHeightOffset, 4))));
    const std::int64_t bytesPerPixel = IsEightBit(head) ? 1 : 3;
    const std::uint32_t compression = Read(head, CompressionOffset, 4);
    if ((compression == RunLength8Compression || compression == RunLength4Compression) &&
        pixels > MaxRunLengthBitmapBytes / bytesPerPixel)
      throw Exception(RunLengthTooLargeText);
    if (pixels > MaxBitmapBytes / bytesPerPixel) throw Exception(OutOfMemoryText);
  }

  // Whether the header gives 8 bits per pixel; Qt decodes 4-bit files to Indexed8 too.
  static bool IsEightBit(const QByteArray& head) { return BitCount(head) == 8; }

  // Qt widens a channel of fewer than 8 bits by shifting alone, so a 5-bit white comes
  // out as 248. These tables stretch such channels over the whole 0..255.
  struct ChannelScale {
    std::array<std::uint8_t, 256> red, green, blue;
  };
  // Only 16-bit files need stretching.
  static std::optional<ChannelScale> ChannelScaleFor(const QByteArray& head) {
    if (BitCount(head) != 16) return std::nullopt;
    std::uint32_t masks[3];
    const bool fields = Read(head, CompressionOffset, 4) == BitFieldsCompression;
    for (int c = 0; c < 3; ++c)
      masks[c] = fields ? Read(head, BitFieldsOffset + 4 * c, 4) : Default16BitMasks[c];
    ChannelScale scale;
    std::array<std::uint8_t, 256>* tables[3] = {&scale.red, &scale.green, &scale.blue};
    for (int c = 0; c < 3; ++c) {
      const int bits = std::popcount(masks[c]);
      for (int v = 0; v < 256; ++v) {
        if (bits <= 0 || bits >= 8) {
          (*tables[c])[v] = std::uint8_t(v);
          continue;
        }
        const int max = (1 << bits) - 1;
        const int level = v >> (8 - bits);
        (*tables[c])[v] = std::uint8_t((level * 255 + max / 2) / max);
      }
    }
    return scale;
  }
};

TBitmap::TBitmap() : palette_(DefaultPalette()), canvas_(*this) {}
TBitmap::~TBitmap() = default;

void TBitmap::Changed() {
  if (onChange_) onChange_();
}

void TBitmap::Resize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == width_ && height == height_) return;
  const int bpp = BytesPerPixel();
  if (BufferBytes(width, height, bpp) > MaxBitmapBytes) throw Exception(OutOfMemoryText);
  std::vector<std::uint8_t> pixels(std::size_t(BufferBytes(width, height, bpp)), 0);
  const int keepRows = std::min(height, height_);
  const std::size_t keepBytes = std::size_t(std::min(width, width_)) * bpp;
  for (int y = 0; y < keepRows; ++y)
    std::memcpy(pixels.data() + std::size_t(y) * width * bpp,
                pixels_.data() + std::size_t(y) * width_ * bpp, keepBytes);
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  Changed();
}

void TBitmap::SetWidth(int width) { Resize(width, height_); }
void TBitmap::SetHeight(int height) { Resize(width_, height); }

void TBitmap::Assign(int width, int height, TPixelFormat format, const TPalette& palette,
                     std::vector<std::uint8_t>&& pixels) {
  width_ = width;
  height_ = height;
  format_ = format;
  palette_ = palette;
  pixels_ = std::move(pixels);
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_) return;
  const std::size_t count = std::size_t(width_) * height_;
  if (format == pf24bit) {
    std::vector<std::uint8_t> pixels(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
      const TPaletteEntry& e = palette_[pixels_[i]];
      pixels[3 * i] = e.Blue;
      pixels[3 * i + 1] = e.Green;
      pixels[3 * i + 2] = e.Red;
    }
    pixels_ = std::move(pixels);
  } else {
    std::vector<std::uint8_t> pixels(count);
    NearestCache nearest(palette_);
    for (std::size_t i = 0; i < count; ++i)
      pixels[i] = nearest(pixels_[3 * i + 2], pixels_[3 * i + 1], pixels_[3 * i]);
    pixels_ = std::move(pixels);
  }
  format_ = format;
  Changed();
}

void TBitmap::SetPalette(const TPalette& palette) {
  palette_ = palette;
  Changed();
}

std::uint8_t* TBitmap::ScanLine(int y) {
  return const_cast<std::uint8_t*>(std::as_const(*this).ScanLine(y));
}

const std::uint8_t* TBitmap::ScanLine(int y) const {
  if (y < 0 || y >= height_) throw Exception("Scan line index out of range");
  return pixels_.data() + std::size_t(y) * width_ * BytesPerPixel();
}

void TBitmap::LoadFromFile(const std::string& fileName) {
  QFile file(ToQString(fileName));
  if (!file.open(QIODevice::ReadOnly)) throw Exception(CannotOpenFileMessage(fileName));
  TBitmapLoader::Load(file, *this);
}

void TBitmap::LoadFromStream(TStream& stream) {
  const std::int64_t available = std::max<std::int64_t>(0, stream.Size() - stream.Position());
  if (available > std::numeric_limits<int>::max()) throw Exception(InvalidBitmapText);
  // A memory stream is decoded in place; any other is read into a buffer first.
  QByteArray bytes;
  if (const auto* memory = dynamic_cast<const TMemoryStream*>(&stream)) {
    bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(memory->Memory()) + stream.Position(),
                                    qsizetype(available));
    stream.Seek(0, TSeekOrigin::soEnd);
  } else {
    bytes = QByteArray(qsizetype(available), Qt::Uninitialized);
    bytes.resize(qsizetype(stream.Read(bytes.data(), available)));
  }
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  TBitmapLoader::Load(buffer, *this);
}

void TBitmap::LoadFromMemory(const void* head, std::size_t headBytes, const void* rest, std::size_t restBytes) {
  if (headBytes + restBytes > std::size_t(std::numeric_limits<int>::max())) throw Exception(InvalidBitmapText);
  PiecesDevice device(head, headBytes, rest, restBytes);
  device.open(QIODevice::ReadOnly);
  TBitmapLoader::Load(device, *this);
}

void TBitmap::SaveToStream(TStream& stream) const {
  const bool indexed = format_ == pf8bit;
  const std::uint32_t bpp = std::uint32_t(BytesPerPixel());
  const std::uint32_t rowBytes = RowBytes(std::uint32_t(width_), bpp);
  const std::uint32_t imageBytes = rowBytes * std::uint32_t(height_);
  const std::uint32_t tableBytes = indexed ? TableBytes : 0;
  const std::uint32_t offBits = FileHeaderBytes + InfoHeaderBytes + tableBytes;

  ByteWriter w;
  w.U16(BmpSignature);
  w.U32(offBits + imageBytes);
  w.U16(0);
  w.U16(0);
  w.U32(offBits);
  w.U32(InfoHeaderBytes);
  w.I32(width_);
  w.I32(height_);
  w.U16(1);                    // planes
  w.U16(std::uint16_t(8 * bpp));
  w.U32(0);                    // BI_RGB
  w.U32(imageBytes);
  w.I32(0);
  w.I32(0);
  w.U32(indexed ? PaletteSize : 0);
  w.U32(0);
  if (indexed)
    for (const TPaletteEntry& e : palette_) {
      w.Byte(e.Blue);
      w.Byte(e.Green);
      w.Byte(e.Red);
      w.Byte(0);
    }
  stream.Write(w.bytes.data(), std::int64_t(w.bytes.size()));

  std::vector<std::uint8_t> row(rowBytes, 0);
  const std::size_t usedBytes = std::size_t(width_) * bpp;
  for (int y = height_ - 1; y >= 0; --y) {
    std::memcpy(row.data(), pixels_.data() + std::size_t(y) * usedBytes, usedBytes);
    stream.Write(row.data(), rowBytes);
  }
}

TColor TCanvas::Pixels(int x, int y) const {
  const TBitmap& b = owner_;
  if (x < 0 || y < 0 || x >= b.width_ || y >= b.height_) return clBlack;
  const std::size_t at = std::size_t(y) * b.width_ + x;
  if (b.format_ == pf8bit) {
    const TPaletteEntry& e = b.palette_[b.pixels_[at]];
    return RGB(e.Red, e.Green, e.Blue);
  }
  const std::uint8_t* p = b.pixels_.data() + 3 * at;
  return RGB(p[2], p[1], p[0]);
}

void TCanvas::StretchDraw(const TRect& rect, const TBitmap& source) {
  TBitmap& target = owner_;
  if (source.Empty() || rect.Width() <= 0 || rect.Height() <= 0) return;
  // Drawing a bitmap onto itself reads from a copy.
  std::vector<std::uint8_t> ownCopy;
  const std::uint8_t* from = source.pixels_.data();
  if (&source == &target) {
    ownCopy = source.pixels_;
    from = ownCopy.data();
  }

  const int x0 = std::max(0, rect.Left), x1 = std::min(target.width_, rect.Right);
  const int y0 = std::max(0, rect.Top), y1 = std::min(target.height_, rect.Bottom);
  if (x0 >= x1 || y0 >= y1) return;
  // Nearest neighbour: the source pixel under the centre of each target pixel.
  std::vector<int> column(std::size_t(x1 - x0));
  for (int x = x0; x < x1; ++x)
    column[std::size_t(x - x0)] =
        int((2 * std::int64_t(x - rect.Left) + 1) * source.width_ / (2 * std::int64_t(rect.Width())));
  const auto sourceRow = [&](int y) {
    return int((2 * std::int64_t(y - rect.Top) + 1) * source.height_ / (2 * std::int64_t(rect.Height())));
  };

  const int sbpp = source.BytesPerPixel();
  const int tbpp = target.BytesPerPixel();
  const bool sameIndices =
      source.format_ == pf8bit && target.format_ == pf8bit && source.palette_ == target.palette_;
  // A pf8bit source drawn by colour onto a pf8bit target: one nearest entry per index.
  std::array<std::uint8_t, PaletteSize> indexMap{};
  if (!sameIndices && source.format_ == pf8bit && target.format_ == pf8bit)
    for (int i = 0; i < PaletteSize; ++i) {
      const TPaletteEntry& e = source.palette_[i];
      indexMap[i] = NearestEntry(target.palette_, e.Red, e.Green, e.Blue);
    }
  NearestCache nearest(target.palette_);

  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* in = from + std::size_t(sourceRow(y)) * source.width_ * sbpp;
    std::uint8_t* out = target.pixels_.data() + (std::size_t(y) * target.width_ + x0) * tbpp;
    for (int x = x0; x < x1; ++x, out += tbpp) {
      const std::uint8_t* p = in + std::size_t(column[std::size_t(x - x0)]) * sbpp;
      if (sameIndices) {
        *out = *p;
      } else if (source.format_ == pf8bit && target.format_ == pf8bit) {
        *out = indexMap[*p];
      } else {
        std::uint8_t r, g, b;
        if (source.format_ == pf8bit) {
          const TPaletteEntry& e = source.palette_[*p];
          r = e.Red, g = e.Green, b = e.Blue;
        } else {
          b = p[0], g = p[1], r = p[2];
        }
        if (target.format_ == pf8bit) {
          *out = nearest(r, g, b);
        } else {
          out[0] = b, out[1] = g, out[2] = r;
        }
      }
    }
  }
  target.Changed();
}
