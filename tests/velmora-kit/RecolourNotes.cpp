/*
 * Removes the recolouring notes by pattern, each with its newline, so that all other error text
 * stays unchanged.
 */
#include "tests/velmora-kit/RecolourNotes.h"

#include <regex>

namespace kittest {

std::string WithoutRecolourNotes(const std::string& err) {
  static const std::regex note(
      "[^\n]*: the (front|back|sleeve)'s own colours (would also|also) change how [^\n]* pixels use the kit range\n");
  return std::regex_replace(err, note, "");
}

}  // namespace kittest
