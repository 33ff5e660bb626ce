#pragma once
// What an operation came to: done, or not and why, in the user's words. The one way the
// engine reports a failure; the window's message box, the command line's standard error
// and the page are where it becomes what the user sees.

#include <exception>
#include <type_traits>
#include <string>
#include <utility>

enum class OutcomeKind {
  Done,
  Refused,      // the input cannot be used as it is; nothing was changed
  NotEightBit,  // a picture other than 8-bit uncompressed: shown, but not exported
  Failed,       // the system failed an operation; nothing of it remains
  Damaged,      // the system failed and a file may be left damaged; the reason says where
};

struct Outcome {
  OutcomeKind Kind = OutcomeKind::Done;
  std::string Reason;  // empty when done

  bool Ok() const { return Kind == OutcomeKind::Done; }
  explicit operator bool() const { return Ok(); }
};

inline Outcome Done() { return {}; }
inline Outcome Refused(std::string reason) { return {OutcomeKind::Refused, std::move(reason)}; }
inline Outcome Failed(std::string reason) { return {OutcomeKind::Failed, std::move(reason)}; }

// An exception in the user's words: the platform's own message, the text for memory that
// ran out, or a plain note for anything else.
Outcome OutcomeOf(std::exception_ptr exception);

// Runs work (which returns nothing or an Outcome) and gives what it came to; whatever it
// raises becomes an Outcome through OutcomeOf.
template <class Work>
Outcome Guarded(Work&& work) {
  try {
    if constexpr (std::is_same_v<decltype(work()), Outcome>) {
      return work();
    } else {
      work();
      return Done();
    }
  } catch (...) {
    return OutcomeOf(std::current_exception());
  }
}
