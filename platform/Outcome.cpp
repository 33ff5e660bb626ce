/*
 * Rethrows a captured exception, which must not be null, so that its type picks the Outcome.
 */
#include "platform/Outcome.h"

#include <new>

#include "platform/SysUtils.h"

Outcome OutcomeOf(std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const Exception& e) {
    return SystemFailed(e.Message());
  } catch (const std::bad_alloc&) {
    return Failed(Problem::OutOfMemory);
  } catch (const std::exception& e) {
    // Reads "An unexpected error occurred. (x)" when what() is "x".
    return Because(Failed(Problem::UnexpectedBecause, {e.what()}), Failed(Problem::Unexpected));
  } catch (...) {
    return Failed(Problem::Unexpected);
  }
}
