#include "Commit.h"

#include "JsBytes.h"
#include "kit/KitCommit.h"
#include "kit/StatusLine.h"

using emscripten::val;

std::string ReadBackProblemOf(const val& found, const val& wanted) {
  const std::vector<std::uint8_t> bytes = FromJs(found);
  return ReadBackDifference(bytes, std::int64_t(bytes.size()), FromJs(wanted));
}

val CommitMessage(const std::string& kind, const std::string& kitName, const std::string& reason,
                  const std::string& putBackReason, const std::string& keptIn) {
  val message = val::object();
  if (kind == "damaged") {
    message.set("outcome", std::string("damaged"));
    message.set("text", DamagedText(kitName, reason, putBackReason, keptIn) + ".");
    return message;
  }
  const Outcome outcome = kind == "changed"       ? NotWritten(kitName, ChangedMeanwhileText)
                          : kind == "not-written" ? NotWritten(kitName, reason)
                                                  : LeftAsItWas(kitName, reason);
  message.set("outcome", std::string("left-as-it-was"));
  message.set("text", outcome.Reason);
  return message;
}

std::string WriteFailedStatus(const std::string& outcome, const std::string& kitName) {
  const Outcome written{outcome == "damaged" ? OutcomeKind::Damaged : OutcomeKind::Failed, ""};
  return ExportedStatus(written, ExportPlan{}, true, kitName);
}
