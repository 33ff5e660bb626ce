#include "platform/SysUtils.h"

#include "platform/Outcome.h"

std::string CannotOpenFileMessage(const std::string& fileName) {
  return OutcomeText(About(Failed(Problem::CannotOpenFile), fileName));
}
