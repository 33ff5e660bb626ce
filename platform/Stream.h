#pragma once
// Seekable byte streams: the stream abstraction that the bitmap reader and writer and the
// preview's decoder share. Free of Qt so that image/ can use it.

#include <cstdint>
#include <vector>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to count bytes into buffer; returns the number read (less at the end).
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  // Writes count bytes from buffer; returns the number written.
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Moves the position; returns the new position. A negative result is never returned:
  // a move before the start lands on 0.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
  virtual std::int64_t Size() const = 0;

  std::int64_t Position() const { return position_; }
  void SetPosition(std::int64_t p) { Seek(p, TSeekOrigin::soBeginning); }

protected:
  std::int64_t position_ = 0;
};

class TMemoryStream final : public TStream {
public:
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }

  const std::uint8_t* Memory() const { return data_.data(); }
  void Clear();

private:
  std::vector<std::uint8_t> data_;
};
