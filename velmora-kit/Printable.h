#pragma once
// Outside text (file names, names inside a kit, the system's words) made safe for a
// terminal: nothing in it can move the cursor, start an escape sequence or turn the text
// around. Invalid UTF-8 is shown byte by byte.

#include <string>
#include <string_view>

namespace kitcli {

// Control characters (C0, DEL; C1 raw or in UTF-8), bidirectional controls and line
// separators become \xNN or \uNNNN; invalid UTF-8 bytes become \xNN; the rest stays.
std::string Printable(std::string_view text);

// JSON text as Qt writes it (UTF-8, with C0 already escaped), with C1 and bidirectional
// controls and line separators also written as \u escapes. They only occur inside strings.
std::string PrintableJson(std::string_view json);

// The length of the valid UTF-8 sequence at the start of text and its code point; 0 when
// the first byte starts none.
std::size_t Utf8Sequence(std::string_view text, char32_t& codePoint);

}  // namespace kitcli
