#include "platform/Outcome.h"

#include <new>

#include "platform/SysUtils.h"

Outcome OutcomeOf(std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const Exception& e) {
    return Failed(e.Message());
  } catch (const std::bad_alloc&) {
    return Failed(OutOfMemoryText);
  } catch (const std::exception& e) {
    return Failed(std::string(UnknownExceptionText) + " (" + e.what() + ")");
  } catch (...) {
    return Failed(UnknownExceptionText);
  }
}
