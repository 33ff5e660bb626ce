/*
 * Decodes a BMP with Qt's reader into a TBitmap, from a named file or from two pieces of memory
 * that PiecesDevice presents as one. Decode peeks at the headers, lets Qt read the image, then
 * either keeps 8-bit indices or makes packed 24-bit pixels, stretching the channels of 16-bit
 * files. Failures are thrown before Take, so the target keeps its old picture.
 */
#include "platform/gui/QtPictures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "platform/Bmp.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "platform/gui/QtConvert.h"

namespace {

// A 16-bit pixel without bit fields: five bits each of red, green and blue.
constexpr std::uint32_t Default16BitMasks[3] = {0x7C00, 0x03E0, 0x001F};
// Qt counts its allocation limit in megabytes and takes 0 as no limit, so MaxBitmapBytes must be
// at least one megabyte.
constexpr int DecoderLimitMegabytes = int(MaxBitmapBytes / (1024 * 1024));

// A file held in memory in two pieces, one after the other, read as one.
class PiecesDevice final : public QIODevice {
public:
  // Only the pointers are kept, so both pieces must outlive the device.
  PiecesDevice(const void* first, std::size_t firstBytes, const void* second, std::size_t secondBytes)
      : pieces_{{{static_cast<const char*>(first), qint64(firstBytes)},
                 {static_cast<const char*>(second), qint64(secondBytes)}}} {}

  // Random access lets the reader seek, and makes pos() the offset from which readData starts.
  bool isSequential() const override { return false; }
  qint64 size() const override { return pieces_[0].bytes + pieces_[1].bytes; }

protected:
  // Walks the pieces with at as the offset inside the current one. With pieces of 54 and 100
  // bytes, reading 20 from position 50 takes 4 from the first and 16 from the second. At the end
  // of both it returns 0.
  qint64 readData(char* data, qint64 maxSize) override {
    qint64 done = 0;
    qint64 at = pos();
    for (const Piece& piece : pieces_) {
      if (at < piece.bytes) {
        const qint64 n = std::min(maxSize - done, piece.bytes - at);
        if (n > 0) std::memcpy(data + done, piece.data + at, std::size_t(n));
        done += n;
        // Once one piece has been read from, the next continues at its first byte.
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

// Qt widens a channel of fewer than 8 bits by shifting alone, so a 5-bit white comes
// out as 248. These tables stretch such channels over the whole 0..255.
struct ChannelScale {
  std::array<std::uint8_t, 256> red, green, blue;
};
// Only 16-bit files need stretching.
std::optional<ChannelScale> ChannelScaleFor(const BmpHeaders& headers) {
  if (headers.BitCount != 16) return std::nullopt;
  std::uint32_t masks[3];
  const bool fields = headers.Compression == BI_BITFIELDS;
  for (int c = 0; c < 3; ++c) masks[c] = fields ? headers.Masks[c] : Default16BitMasks[c];
  ChannelScale scale;
  std::array<std::uint8_t, 256>* tables[3] = {&scale.red, &scale.green, &scale.blue};
  for (int c = 0; c < 3; ++c) {
    // The number of set bits is the channel's width: 0x03E0 has 5.
    const int bits = std::popcount(masks[c]);
    for (int v = 0; v < 256; ++v) {
      // A missing channel, or one of 8 bits or more, passes through unchanged.
      if (bits <= 0 || bits >= 8) {
        (*tables[c])[v] = std::uint8_t(v);
        continue;
      }
      // The shift recovers the channel's own level and the division rounds to nearest. For 5 bits,
      // 248 is level 31 and becomes 255; 128 is level 16 and becomes (16 * 255 + 15) / 31 = 132.
      const int max = (1 << bits) - 1;
      const int level = v >> (8 - bits);
      (*tables[c])[v] = std::uint8_t((level * 255 + max / 2) / max);
    }
  }
  return scale;
}

void Decode(QIODevice& device, TBitmap& target) {
  // Peeking does not move the device, so the reader still starts at the first byte. A short file
  // gives a shorter head, and its real size is passed on.
  const QByteArray head = device.peek(qint64(BmpHeadBytes));
  const BmpHeaders headers =
      ReadBmpHeaders(reinterpret_cast<const std::uint8_t*>(head.constData()), std::size_t(head.size()));
  QImageReader reader(&device, "bmp");
  // With both kinds of detection off, Qt tries its BMP reader alone, whatever the content looks
  // like.
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  reader.setAllocationLimit(DecoderLimitMegabytes);
  QImage image;
  if (!reader.read(&image) || image.isNull()) throw Exception(InvalidBitmapText);

  const int width = image.width();
  const int height = image.height();
  // Both tests are needed: Qt also delivers 4-bit files as Indexed8, and the header's bit count
  // sends those on to 24 bits.
  if (headers.BitCount == 8 && image.format() == QImage::Format_Indexed8) {
    TPalette palette{};  // entries the file does not hold are black
    const QList<QRgb> table = image.colorTable();
    for (int i = 0; i < std::min<int>(PaletteSize, int(table.size())); ++i)
      palette[i] = {std::uint8_t(qRed(table[i])), std::uint8_t(qGreen(table[i])), std::uint8_t(qBlue(table[i]))};
    std::vector<std::uint8_t> pixels;
    pixels.reserve(std::size_t(width) * std::size_t(height));
    // Takes width bytes of each line and so leaves out the padding that Qt adds.
    for (int y = 0; y < height; ++y)
      pixels.insert(pixels.end(), image.constScanLine(y), image.constScanLine(y) + width);
    target.Take(width, height, pf8bit, palette, std::move(pixels));
    return;
  }
  // Qt converts to our byte order (blue, green, red) itself, which keeps a large picture
  // of few bytes (a run-length file, say) to a row copy here.
  if (std::int64_t(width) * height * 3 > MaxBitmapBytes) throw Exception(OutOfMemoryText);
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  // Lets go of the decoded image before the packed copy is made, so a large picture is not held
  // three times.
  image = QImage();
  if (bgr.isNull()) throw Exception(OutOfMemoryText);
  const std::size_t rowBytes = std::size_t(width) * 3;
  std::vector<std::uint8_t> pixels;
  pixels.reserve(rowBytes * std::size_t(height));
  for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), bgr.constScanLine(y), bgr.constScanLine(y) + rowBytes);
  if (const auto scale = ChannelScaleFor(headers)) {
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
      pixels[i] = scale->blue[pixels[i]];
      pixels[i + 1] = scale->green[pixels[i + 1]];
      pixels[i + 2] = scale->red[pixels[i + 2]];
    }
  }
  target.Take(width, height, pf24bit, target.Palette(), std::move(pixels));
}

}  // namespace

void DecodeWithQt(const TPictureSource& source, TBitmap& target) {
  if (source.File) {
    QFile file(ToQString(source.FileName));
    if (!file.open(QIODevice::ReadOnly)) throw Exception(CannotOpenFileMessage(source.FileName));
    Decode(file, target);
    return;
  }
  // The device borrows source's bytes, which is enough because decoding ends within this call.
  PiecesDevice device(source.Head.data(), source.Head.size(), source.Rest.data(), source.Rest.size());
  device.open(QIODevice::ReadOnly);
  Decode(device, target);
}

void InstallQtPictureDecoder() { SetPictureDecoder(DecodeWithQt); }
