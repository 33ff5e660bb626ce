/*
 * Puts an engine outcome into words, either thrown or returned as text.
 */
#include "platform/SysUtils.h"

void Raise(const Outcome& outcome) { throw Exception(OutcomeText(outcome)); }

std::string CannotOpenFileMessage(const std::string& fileName) {
  return OutcomeText(About(Failed(Problem::CannotOpenFile), fileName));
}
