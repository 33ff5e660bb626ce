#pragma once
// Standard output as the program writes it: straight to its descriptor, keeping the
// system's reason when a write fails (a full disk, a closed pipe's end), so that the
// command can say why it ends with status 1.

#include <streambuf>
#include <vector>

namespace kitcli {

class DescriptorBuffer final : public std::streambuf {
public:
  explicit DescriptorBuffer(int descriptor);
  ~DescriptorBuffer() override;
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

  // Where the first failed write's error number is kept (0 while none failed).
  const int* ErrorSlot() const { return &error_; }

protected:
  int_type overflow(int_type c) override;
  int sync() override;

private:
  bool Drain();

  int descriptor_;
  int error_ = 0;
  std::vector<char> buffer_;
};

}  // namespace kitcli
