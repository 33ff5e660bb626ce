/*
 * Puts the engine's words to a kit write that the page carried out. ReadBackProblemOf compares the
 * file's bytes with those wanted, CommitMessage turns the way a write ended into an outcome word
 * and a text, and WriteFailedStatus takes that outcome word to build the status line.
 */
#include "Commit.h"

#include "JsBytes.h"
#include "kit/KitCommit.h"
#include "kit/StatusLine.h"

using emscripten::val;

std::string ReadBackProblemOf(const val& found, const val& wanted) {
  const std::vector<std::uint8_t> bytes = FromJs(found);
  return OutcomeText(ReadBackDifference(bytes, std::int64_t(bytes.size()), FromJs(wanted)));
}

val CommitMessage(const std::string& kind, const std::string& kitName, const std::string& reason,
                  const std::string& putBackReason, const std::string& keptIn) {
  val message = val::object();
  // putBackReason and keptIn are used for this kind alone.
  if (kind == "damaged") {
    message.set("outcome", std::string("damaged"));
    message.set("text", OutcomeText(KitDamaged(Problem::KitDamagedCopyKept, kitName, SystemFailed(reason),
                                               SystemFailed(putBackReason), keptIn)));
    return message;
  }
  // The reasons are the browser's words, or the engine's read-back problem.
  const Outcome outcome = kind == "changed"       ? NotWritten(kitName, Failed(Problem::ChangedMeanwhile))
                          : kind == "not-written" ? NotWritten(kitName, SystemFailed(reason))
                                                  : LeftAsItWas(kitName, SystemFailed(reason));
  // The other kinds share one outcome word and differ in their text; an unknown kind reads as
  // "put-back".
  message.set("outcome", std::string("left-as-it-was"));
  message.set("text", OutcomeText(outcome));
  return message;
}

std::string WriteFailedStatus(const std::string& outcome, const std::string& kitName) {
  // Any word but "damaged" counts as a failed write.
  const Outcome written = As(outcome == "damaged" ? OutcomeKind::Damaged : OutcomeKind::Failed, Failed(Problem::None));
  return ExportedStatus(written, ExportPlan{}, true, kitName);
}
