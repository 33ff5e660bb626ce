/*
 * Loads a BMP file in two reads: the first takes at most BmpLayoutBytes, which ReadBmpLayout
 * judges against the full file size, and the second fetches the rest as far as the layout calls
 * for.
 */
#include "image/BmpFile.h"

#include <algorithm>

#include "platform/FileStream.h"

Outcome BmpRefusalOutcome(BmpRefusal refusal) {
  switch (refusal) {
    case BmpRefusal::TooLarge: return Failed(Problem::OutOfMemory);
    case BmpRefusal::RunLengthTooLarge: return Failed(Problem::RunLengthTooLarge);
    default: return Failed(Problem::InvalidBitmap);
  }
}

Outcome ReadBmpFile(const std::string& fileName, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  TFileStream file(fileName, TFileMode::fmOpenRead);
  if (!file.Ok()) return About(Failed(Problem::CannotOpenFile), fileName);
  const std::uint64_t size = std::uint64_t(std::max<std::int64_t>(0, file.Size()));
  bytes.resize(std::size_t(std::min<std::uint64_t>(size, BmpLayoutBytes)));
  // Cuts the buffer to what was really read, a negative result counting as nothing, so the layout
  // sees no filler bytes.
  bytes.resize(std::size_t(std::max<std::int64_t>(0, file.Read(bytes.data(), std::int64_t(bytes.size())))));
  BmpRefusal refusal;
  const BmpLayout layout = ReadBmpLayout(bytes, size, refusal);
  if (refusal != BmpRefusal::None) return BmpRefusalOutcome(refusal);
  // The layout has checked the rows' size; what lies before them is bounded here.
  const std::uint64_t needed = layout.RunLength() ? size : layout.PixelsAt + layout.PixelBytes();
  // For plain rows PixelBytes stands on both sides, which leaves PixelsAt alone held to
  // MaxBitmapBytes; run-length data has its whole file size held to the sum.
  if (needed > std::uint64_t(MaxBitmapBytes) + layout.PixelBytes()) return BmpRefusalOutcome(BmpRefusal::TooLarge);
  const std::size_t got = bytes.size();
  bytes.resize(std::size_t(needed));
  file.Seek(std::int64_t(got), TSeekOrigin::soBeginning);
  if (file.Read(bytes.data() + got, std::int64_t(needed - got)) != std::int64_t(needed - got) || !file.Ok())
    return BmpRefusalOutcome(BmpRefusal::NotBmp);
  return Done();
}
