/*
 * Escapes plain text for groff man pages. Synopsis cuts its text into groups and passes each
 * through Roff before adding its own escapes, since the other order would escape those too.
 */
#include "velmora-kit/manual/Roff.h"

namespace kitmanual {

std::string Roff(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (const char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
    lineStart = c == '\n';
  }
  return out;
}

std::string Synopsis(const std::string& text) {
  std::string out, group;
  int depth = 0;
  const auto flush = [&] {
    if (group.empty()) return;
    std::string whole;
    for (const char c : Roff(group)) whole += c == ' ' ? std::string("\\ ") : std::string(1, c);
    out += (out.empty() ? "\\%" : " \\%") + whole;
    group.clear();
  };
  for (const char c : text) {
    // An option outside brackets stays with its value: "-o DIR".
    const bool optionAlone = !group.empty() && group.front() == '-' && group.find(' ') == std::string::npos;
    // Once the group holds a space, the option has its value, and the next space ends it.
    if (c == ' ' && depth == 0 && !optionAlone) {
      flush();
      continue;
    }
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    group += c;
  }
  flush();
  return out;
}

}  // namespace kitmanual
