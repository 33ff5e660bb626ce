#include "platform/SysUtils.h"

#include <string_view>

std::string CannotOpenFileMessage(const std::string& fileName) {
  constexpr std::string_view format = CannotOpenFileFormat;
  constexpr std::size_t at = format.find("%s");
  return std::string(format.substr(0, at)) + fileName + std::string(format.substr(at + 2));
}
