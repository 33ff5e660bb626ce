#pragma once
// A kit file's bytes as the page read them, and the kit in them: the same bytes, or
// unpacked when the file is QFS-compressed, to be packed again in the form it was found in.

#include <emscripten/val.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/Qfs.h"
#include "platform/Outcome.h"

struct StoredKit {
  Outcome Read;  // refused when the compressed data is damaged
  std::vector<std::uint8_t> Bytes;
  std::optional<QfsForm> Packed;
};

StoredKit KitOfStored(const emscripten::val& stored);
