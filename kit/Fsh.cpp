#include "kit/Fsh.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

std::span<const KitSlot, KitLevels> KitSlots(KitImageType type) {
  return std::span<const KitSlot, KitLevels>(KitLayout.data() + static_cast<int>(type) * KitLevels,
                                             KitLevels);
}

void ReverseBytes(std::uint8_t* buffer, std::int32_t count) {
  for (std::int32_t i = 0; i < count / 2; ++i) std::swap(buffer[i], buffer[count - 1 - i]);
}

bool WriteKitImage(const std::string& kitFileName, const std::uint8_t* source,
                   std::int32_t offset, std::int32_t length, std::int32_t width,
                   std::int32_t pad, bool flip) {
  // A call outside what the callers keep to writes nothing rather than part of a record.
  const std::int64_t step = static_cast<std::int64_t>(width) + pad;
  if (width < 1 || pad < 0 || length < 0 || offset < 0 || length % step != 0) return false;

  std::vector<std::uint8_t> work(source, source + length);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
  if (flip) ReverseBytes(work.data(), length);

  // in | out: update in place; fails rather than creating a missing file.
  std::fstream file(kitFileName, std::ios::in | std::ios::out | std::ios::binary);
  if (!file) return false;
  file.seekp(offset);
  for (std::int64_t index = pad; index < length; index += step) {
    std::copy_n(work.begin() + index, width, row.begin());
    if (flip) ReverseBytes(row.data(), width);
    file.write(reinterpret_cast<const char*>(row.data()), width);
  }
  file.flush();
  return static_cast<bool>(file);
}

std::string KitFileProblem(const std::string& kitFileName) {
  std::error_code error;
  const auto status = std::filesystem::status(kitFileName, error);
  if (!std::filesystem::exists(status)) return "the file does not exist";
  if (!std::filesystem::is_regular_file(status)) return "it is not a file";
  std::fstream file(kitFileName, std::ios::in | std::ios::out | std::ios::binary);
  if (!file) return "the file cannot be opened for reading and writing";
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size < KitFileMinSize)
    return "the file is " + std::to_string(size < 0 ? 0 : size) +
           " bytes long, shorter than a kit file (" + std::to_string(KitFileMinSize) + " bytes)";
  char signature[KitSignature.size()] = {};
  file.seekg(0);
  file.read(signature, sizeof signature);
  if (!file || std::string_view(signature, sizeof signature) != KitSignature)
    return "the file does not begin with the FSH signature \"" + std::string(KitSignature) + "\"";
  return {};
}
