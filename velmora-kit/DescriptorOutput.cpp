/*
 * Collects output in a buffer and writes it to the descriptor when the buffer fills, on a flush
 * and at destruction. The first error is kept for good: later drains discard their bytes and
 * report failure.
 */
#include "velmora-kit/DescriptorOutput.h"

#include <unistd.h>

#include <cerrno>

namespace kitcli {

namespace {

constexpr std::size_t BufferBytes = 64 * 1024;

}  // namespace

DescriptorBuffer::DescriptorBuffer(int descriptor) : descriptor_(descriptor), buffer_(BufferBytes) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorBuffer::~DescriptorBuffer() { Drain(); }

bool DescriptorBuffer::Drain() {
  const char* at = pbase();
  while (at < pptr() && error_ == 0) {
    const ssize_t put = ::write(descriptor_, at, std::size_t(pptr() - at));
    // A signal interrupted the call before anything was written, so the same bytes are tried
    // again.
    if (put < 0 && errno == EINTR) continue;
    // A write of nothing counts as an I/O error, or the loop might never end. A short write moves
    // on by what was taken.
    if (put <= 0) error_ = put < 0 ? errno : EIO;
    else at += put;
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int DescriptorBuffer::sync() { return Drain() ? 0 : -1; }

}  // namespace kitcli
