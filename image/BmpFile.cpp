#include "image/BmpFile.h"

#include <algorithm>

#include "platform/FileStream.h"
#include "platform/SysUtils.h"

const char* BmpRefusalText(BmpRefusal refusal) {
  switch (refusal) {
    case BmpRefusal::TooLarge: return OutOfMemoryText;
    case BmpRefusal::RunLengthTooLarge: return RunLengthTooLargeText;
    default: return InvalidBitmapText;
  }
}

std::vector<std::uint8_t> ReadBmpFile(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  if (!file.Ok()) throw Exception(CannotOpenFileMessage(fileName));
  const std::uint64_t size = std::uint64_t(std::max<std::int64_t>(0, file.Size()));
  std::vector<std::uint8_t> bytes(std::size_t(std::min<std::uint64_t>(size, BmpLayoutBytes)));
  bytes.resize(std::size_t(std::max<std::int64_t>(0, file.Read(bytes.data(), std::int64_t(bytes.size())))));
  BmpRefusal refusal;
  const BmpLayout layout = ReadBmpLayout(bytes, size, refusal);
  if (refusal != BmpRefusal::None) throw Exception(BmpRefusalText(refusal));
  // The layout has checked the rows' size; what lies before them is bounded here.
  const std::uint64_t needed = layout.RunLength() ? size : layout.PixelsAt + layout.PixelBytes();
  if (needed > std::uint64_t(MaxBitmapBytes) + layout.PixelBytes()) throw Exception(OutOfMemoryText);
  const std::size_t got = bytes.size();
  bytes.resize(std::size_t(needed));
  file.Seek(std::int64_t(got), TSeekOrigin::soBeginning);
  if (file.Read(bytes.data() + got, std::int64_t(needed - got)) != std::int64_t(needed - got) || !file.Ok())
    throw Exception(InvalidBitmapText);
  return bytes;
}
