// The words of an outcome: its problem's text with the file, the details, the counted nouns
// and the cause filled in, and exceptions taken into the same words.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "platform/Outcome.h"
#include "platform/SysUtils.h"

namespace {

TEST(OutcomeText, FillsInTheFileTheDetailsAndTheCause) {
  struct Case {
    const char* name;
    Outcome outcome;
    std::string text;
  };
  // Details fill their places by position, and a count picks its noun: 1 gives "byte", 0 and 21
  // give "bytes". Each About names the file for its own level, so the journal part in a cause and
  // home.fsh around it stay apart. The system's words are not searched for places to fill, so
  // their {0} survives.
  const Case cases[] = {
      {"done", Done(), ""},
      {"details in order", Refused(Problem::KitShorterThanKitFile, {"10", "1234"}),
       "the file is 10 bytes long, shorter than a kit file (1234 bytes)"},
      {"one of a counted noun", Refused(Problem::JournalTooLong, {"1"}),
       "it is 1 byte long, more than any journal of a kit"},
      {"none of a counted noun", Refused(Problem::JournalTooLong, {"0"}),
       "it is 0 bytes long, more than any journal of a kit"},
      {"two counts", Refused(Problem::KitLengthNotBetween, {"11", "export", "1", "21"}),
       "it is 11 bytes long, and the export left it between 1 and 21 bytes long"},
      {"a detail missing is left out", Refused(Problem::KitInUseBy),
       "another program () is using the file; try again when it has finished"},
      {"the file and a cause of a cause",
       About(Because(Refused(Problem::KitRefused), Because(Refused(Problem::QfsDamaged), Refused(Problem::QfsHeaderCut))),
             "home.fsh"),
       "Cannot use home.fsh as a kit file: its compressed data is damaged (the header is cut short)."},
      {"the system's words as they are", SystemFailed("No space left on device {0}"), "No space left on device {0}"},
      {"the file in a cause's text",
       About(Because(Failed(Problem::KitNotWritten), About(Failed(Problem::InTheWay), "home.fsh-journal.part")),
             "home.fsh"),
       "Could not write to home.fsh: home.fsh-journal.part is in the way. Velmora wrote nothing to it."},
  };
  // Expects without stopping, so one wrong text does not hide the others; the name tells which row
  // it was.
  for (const Case& c : cases) EXPECT_EQ(OutcomeText(c.outcome), c.text) << c.name;
}

TEST(OutcomeText, GivesEveryProblemWords) {
  // Walks the codes between None, which stands for no problem, and the closing Count, so a problem
  // added between them without words fails here. Only the presence of a text is checked.
  for (int code = int(Problem::None) + 1; code < int(Problem::Count); ++code)
    EXPECT_FALSE(OutcomeText(Failed(Problem(code), {"a", "b", "c", "d"})).empty()) << "problem " << code;
}

TEST(OutcomeOf, TakesWhatARunRaisesIntoTheSameWords) {
  struct Case {
    const char* name;
    // An exception_ptr can carry any thrown type, so even a plain int can stand in a row.
    std::exception_ptr raised;
    std::string text;
  };
  // bad_alloc is a std::exception as well but has its own text, so it has to be recognised before
  // the general kind. That kind adds its what() in brackets; a thrown 7 has no words to add.
  const Case cases[] = {
      {"the platform's exception", std::make_exception_ptr(Exception(InvalidBitmapText)), InvalidBitmapText},
      {"memory", std::make_exception_ptr(std::bad_alloc()), OutOfMemoryText},
      {"another exception", std::make_exception_ptr(std::runtime_error("a step broke")),
       std::string(UnknownExceptionText) + " (a step broke)"},
      {"anything else", std::make_exception_ptr(7), UnknownExceptionText},
  };
  for (const Case& c : cases) {
    const Outcome outcome = OutcomeOf(c.raised);
    // Whatever was raised counts as Failed and not as Refused, the platform's own exception
    // included.
    EXPECT_EQ(outcome.Kind, OutcomeKind::Failed) << c.name;
    EXPECT_EQ(OutcomeText(outcome), c.text) << c.name;
  }
}

}  // namespace
