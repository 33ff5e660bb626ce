// Any bytes as the journal that a command finds beside a kit: decoded only when they are a
// whole journal, and then exactly the journal that encodes to them, with every range's
// bytes before and after of one length and no size beyond a kit's.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/Require.h"
#include "kit/KitJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  KitJournal journal;
  if (!DecodeKitJournal(bytes, journal)) return 0;
  Require(EncodeKitJournal(journal) == bytes, "a journal that does not encode to its own bytes");
  Require(journal.OriginalSize >= 0 && journal.OriginalSize <= KitFileMaxSize && journal.WrittenSize >= 0 &&
              journal.WrittenSize <= KitFileMaxSize,
          "a journal of a kit longer than any kit");
  Require(journal.Original.size() == journal.Written.size(), "a range without its bytes before");
  for (std::size_t i = 0; i < journal.Written.size(); ++i)
    Require(journal.Original[i].Offset == journal.Written[i].Offset &&
                journal.Original[i].Bytes.size() == journal.Written[i].Bytes.size() &&
                journal.Written[i].Offset >= 0 && journal.Written[i].Offset <= KitFileMaxSize,
            "a range whose bytes before and after differ in place or length");
  return 0;
}
