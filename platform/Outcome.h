#pragma once
// What an operation came to: done, or not and why. The one way the engine reports a
// failure: a problem from one enumeration with the file it concerns and the details its
// text names; OutcomeText gives the words. The window's message box, the command line's
// standard error and the page all print those words, and nothing else composes them.

#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Problem.h"

enum class OutcomeKind {
  Done,
  Refused,      // the input cannot be used as it is; nothing was changed
  NotEightBit,  // a picture other than 8-bit uncompressed: shown, but not exported
  Failed,       // the system failed an operation; nothing of it remains
  Damaged,      // the system failed and a file may be left damaged; the text says where
};

struct Outcome {
  OutcomeKind Kind = OutcomeKind::Done;
  Problem Code = Problem::None;
  std::string File;                      // the file the text names, as the user gave it
  std::vector<std::string> Values;       // the other details the text names, in its order
  std::shared_ptr<const Outcome> Cause;  // what it came from, when the text tells that too

  bool Ok() const { return Kind == OutcomeKind::Done; }
  explicit operator bool() const { return Ok(); }
};

// The user's words for outcome: its problem's text with its file, details and cause filled
// in; empty when it is done.
std::string OutcomeText(const Outcome& outcome);

// The texts of the problems that the window's stand-in also raises as its exceptions'
// messages, for code that names them: the table's own words, not a copy.
extern const char* const EightBitOnlyText;       // Problem::NotEightBit
extern const char* const InvalidBitmapText;      // Problem::InvalidBitmap
extern const char* const OutOfMemoryText;        // Problem::OutOfMemory
extern const char* const RunLengthTooLargeText;  // Problem::RunLengthTooLarge
extern const char* const UnknownExceptionText;   // Problem::Unexpected

// The caption of the box in which the window shows a refusal, and the page as the window.
inline constexpr const char* ErrorCaption = "Error";

inline Outcome Done() { return {}; }
inline Outcome Refused(Problem code, std::vector<std::string> values = {}) {
  return {OutcomeKind::Refused, code, {}, std::move(values), nullptr};
}
inline Outcome Failed(Problem code, std::vector<std::string> values = {}) {
  return {OutcomeKind::Failed, code, {}, std::move(values), nullptr};
}
// A failure in the system's own words (a call's error text, an exception's message).
inline Outcome SystemFailed(std::string words) { return Failed(Problem::SystemWords, {std::move(words)}); }

// outcome, naming file.
inline Outcome About(Outcome outcome, std::string file) {
  outcome.File = std::move(file);
  return outcome;
}
// outcome, telling cause too.
inline Outcome Because(Outcome outcome, Outcome cause) {
  outcome.Cause = std::make_shared<const Outcome>(std::move(cause));
  return outcome;
}
// An outcome of kind and code that tells cause.
inline Outcome Because(OutcomeKind kind, Problem code, Outcome cause) {
  return Because(Outcome{kind, code, {}, {}, nullptr}, std::move(cause));
}
// The same words under another kind: a refusal the caller takes as a failure, or so.
inline Outcome As(OutcomeKind kind, Outcome outcome) {
  outcome.Kind = kind;
  return outcome;
}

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
