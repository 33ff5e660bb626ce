// Any bytes as a kit file stored QFS-compressed: QfsUnpack with a kit's size limit. A stream
// it reads is packed again in the form it was found in, and that must read back the same.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/Require.h"
#include "kit/Fsh.h"
#include "kit/Qfs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> stored(data, size);
  std::vector<std::uint8_t> unpacked;
  QfsForm form;
  if (const Outcome read = QfsUnpack(stored, KitFileMaxSize, unpacked, form); !read) {
    Require(!OutcomeText(read).empty(), "a stream was refused without a reason");
    Require(unpacked.empty(), "a refused stream left bytes behind");
    return 0;
  }
  Require(IsQfs(stored) && form.Flags == data[0], "a stream was read with a form it does not have");
  Require(unpacked.size() == form.UnpackedSize, "the bytes read are not the size the header states");

  std::vector<std::uint8_t> packed;
  Require(QfsPack(unpacked, form, packed).Ok(), "bytes read could not be packed in their form");
  std::vector<std::uint8_t> again;
  QfsForm againForm;
  Require(QfsUnpack(packed, KitFileMaxSize, again, againForm).Ok(), "a packed stream was refused");
  Require(again == unpacked, "a packed stream read back other bytes");
  Require(againForm.Flags == form.Flags && againForm.PackedSizeCountsHeader == form.PackedSizeCountsHeader,
          "a packed stream read back in another form");
  return 0;
}
