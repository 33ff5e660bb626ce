/*
 * Turns text from outside into text a terminal only displays. Both printing functions walk their
 * input one UTF-8 sequence at a time with Utf8Sequence, copy what is harmless and replace the rest
 * with escapes. They differ in what the escapes may look like, as the JSON must still parse.
 */
#include "velmora-kit/Printable.h"

#include <cstdio>

namespace kitcli {

namespace {

// Characters past ASCII that a terminal acts on or that reorder what it shows.
bool Hidden(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

std::string Escaped(const char* format, unsigned value) {
  // Room for the longest result: a backslash, the letter u, eight hex digits and the closing zero
  // make 11.
  char text[12];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// Sets codePoint only on success. E2 80 AE starts with 2, becomes 0x80 and then 0x202E, with
// length 3.
std::size_t Utf8Sequence(std::string_view text, char32_t& codePoint) {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  char32_t value = 0, lowest = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, lowest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(i) & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past Unicode's end. E0 80 AF, for one, gives
  // 0x2F, which is below the 0x800 that three bytes must reach.
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  codePoint = value;
  return length;
}

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    char32_t c = 0;
    const std::size_t length = Utf8Sequence(text, c);
    if (length == 0) {
      shown += Escaped("\\x%02X", static_cast<unsigned char>(text[0]));
      // Dropping a single byte lets the next round pick up a good character straight after a bad
      // one: E2 28 becomes \xE2 and then an opening bracket.
      text.remove_prefix(1);
      continue;
    }
    // Newline and tab are escaped as well, so a name cannot spread over several lines.
    if (c < 0x20 || c == 0x7F)
      shown += Escaped("\\x%02X", unsigned(c));
    else if (Hidden(c))
      shown += Escaped("\\u%04X", unsigned(c));
    else
      shown.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  return shown;
}

std::string PrintableJson(std::string_view json) {
  std::string shown;
  shown.reserve(json.size());
  while (!json.empty()) {
    char32_t c = 0;
    std::size_t length = Utf8Sequence(json, c);
    if (length == 0) {
      // Qt writes valid UTF-8; a stray byte is shown as the replacement character.
      shown += "\\ufffd";
      length = 1;
    } else if (Hidden(c)) {
      shown += Escaped("\\u%04x", unsigned(c));
    } else {
      // C0 characters pass through here, which keeps the line breaks between JSON's values.
      shown.append(json.substr(0, length));
    }
    json.remove_prefix(length);
  }
  return shown;
}

}  // namespace kitcli
