#pragma once
// Text for groff's man macros.

#include <string>

namespace kitmanual {

// text as running text: backslashes and dashes escaped, a line that would begin with a
// control character guarded.
std::string Roff(const std::string& text);

}  // namespace kitmanual
