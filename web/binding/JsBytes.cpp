#include "JsBytes.h"

using emscripten::val;

std::vector<std::uint8_t> FromJs(const val& array) {
  std::vector<std::uint8_t> bytes(array["length"].as<std::size_t>());
  // Nothing allocates between making the view and filling it, so the memory cannot move.
  val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<void>("set", array);
  return bytes;
}

val ToJs(const std::uint8_t* bytes, std::size_t count) {
  return val(emscripten::typed_memory_view(count, bytes)).call<val>("slice");
}

val ToJs(const std::vector<std::uint8_t>& bytes) { return ToJs(bytes.data(), bytes.size()); }


val Message(const std::string& text, const std::string& caption) {
  val message = val::object();
  message.set("text", text);
  message.set("caption", caption);
  return message;
}
