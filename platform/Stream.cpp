/*
 * Moves bytes between callers and a growable memory buffer, with one position that reads and
 * writes both advance. Seek may leave that position beyond the end: a read there returns 0, while
 * a write first fills the gap with zeros.
 */
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0 || position_ >= Size()) return 0;
  const std::int64_t n = std::min(count, Size() - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const std::int64_t end = position_ + count;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  if (position_ == Size()) {
    // Appending: one pass over the bytes, no zero-filling first.
    data_.insert(data_.end(), bytes, bytes + count);
  } else {
    // The new bytes start as zero, so writing 2 bytes at position 5 of a 3-byte stream gives size
    // 7 with bytes 3 and 4 zero.
    if (end > Size()) data_.resize(static_cast<std::size_t>(end));
    std::memcpy(data_.data() + position_, bytes, static_cast<std::size_t>(count));
  }
  position_ = end;
  return count;
}

std::int64_t TStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = position_;
  if (origin == TSeekOrigin::soEnd) base = Size();
  position_ = std::max<std::int64_t>(0, base + offset);
  return position_;
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}
