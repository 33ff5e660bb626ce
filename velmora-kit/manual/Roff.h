#pragma once
// Text for groff's man macros.

#include <string>

namespace kitmanual {

// text as running text: backslashes and dashes escaped, a line that would begin with a
// control character guarded.
std::string Roff(const std::string& text);

// A synopsis as running text: each word, group in brackets or option with its value kept
// whole on one line and never hyphenated, so that no option is cut in two.
std::string Synopsis(const std::string& text);

}  // namespace kitmanual
