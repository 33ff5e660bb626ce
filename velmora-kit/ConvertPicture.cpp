/*
 * Decides from the header whether a picture is already an 8-bit uncompressed BMP, and converts
 * other pictures into one. The conversion goes from Qt's reader to tightly packed RGB rows,
 * through ConvertToEightBit to a bitmap in memory, and from there into the temporary file.
 * Failures on the way are reported with Fail and return false.
 */
#include "velmora-kit/ConvertPicture.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstring>
#include <vector>

#include "image/ConvertToEightBit.h"
#include "platform/Graphics.h"
#include "platform/Stream.h"

namespace kitcli {

namespace {

// Where the fields that decide it sit, as the file reader reads them.
constexpr int BitCountAt = 28, CompressionAt = 30, HeadBytes = 34;

// Reads count bytes, at most four, lowest first: 08 00 gives 8. The cast keeps a byte above 127
// from being sign-extended over the others. The caller makes sure the bytes exist.
std::uint32_t Little(const QByteArray& bytes, int at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | std::uint8_t(bytes[at + i]);
  return value;
}

}  // namespace

bool IsEightBitUncompressedBmp(const std::string& file) {
  QFile in(QString::fromStdString(file));
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = in.read(HeadBytes);
  // The size is tested first because the compression field ends at byte 34, the whole of the head.
  return head.size() == HeadBytes && head.startsWith("BM") && Little(head, BitCountAt, 2) == 8 &&
         Little(head, CompressionAt, 4) == BI_RGB;
}

bool ConvertPicture(const std::string& file, QTemporaryFile& out, Console& console, int maxColours) {
  QImageReader reader(QString::fromStdString(file));
  // Qt counts this limit in megabytes, hence the division.
  reader.setAllocationLimit(int(MaxBitmapBytes / (1024 * 1024)));
  const QSize size = reader.size();
  // Refuses by the announced size before any pixels are decoded. The product is taken in 64 bits,
  // since 70000 x 70000 does not fit an int.
  if (size.isValid() && std::int64_t(size.width()) * size.height() > MaxConvertedPixels) {
    Fail(console, file, "Cannot convert " + file + ": the picture is too large (" + std::to_string(size.width()) +
                            " x " + std::to_string(size.height()) + ").");
    return false;
  }
  QImage picture;
  if (!reader.read(&picture) || picture.isNull()) {
    Fail(console, file, "Cannot load " + file + ": " + reader.errorString().toStdString() + ".");
    return false;
  }
  // Transparency is dropped: every pixel keeps its colour without its alpha.
  picture = picture.convertToFormat(QImage::Format_RGB888);
  // Checked again on the decoded picture, because a reader that cannot tell the size beforehand
  // passes the first check. The picture is also null if the conversion could not get its memory.
  if (picture.isNull() || std::int64_t(picture.width()) * picture.height() > MaxConvertedPixels) {
    Fail(console, file, "Cannot convert " + file + ": the picture is too large.");
    return false;
  }
  const std::size_t rowBytes = std::size_t(picture.width()) * 3;
  std::vector<std::uint8_t> rgb(rowBytes * std::size_t(picture.height()));
  // QImage pads its rows to four bytes: a row 5 pixels wide has 15 bytes of colour but takes 16.
  // Copying by row leaves the padding out.
  for (int y = 0; y < picture.height(); ++y)
    std::memcpy(rgb.data() + rowBytes * std::size_t(y), picture.constScanLine(y), rowBytes);
  GBitmap converted;
  ConvertToEightBit(converted, rgb.data(), picture.width(), picture.height(), maxColours);

  TMemoryStream stream;
  WriteBitmapStream(converted, stream);
  // The flush brings a late write error, such as a full disk, to light while it can still be
  // reported.
  if (!out.open() || out.write(reinterpret_cast<const char*>(stream.Memory()), stream.Size()) != stream.Size() ||
      !out.flush()) {
    Fail(console, file, "Cannot convert " + file + ": " + out.errorString().toStdString() + ".");
    return false;
  }
  out.close();
  return true;
}

}  // namespace kitcli
