#include "Commit.h"

#include "JsBytes.h"
#include "kit/KitCommit.h"

using emscripten::val;

namespace {

const char* OutcomeName(KitCommitOutcome outcome) {
  switch (outcome) {
    case KitCommitOutcome::Written: return "written";
    case KitCommitOutcome::LeftAsItWas: return "left-as-it-was";
    case KitCommitOutcome::SavedOriginal: return "saved-original";
    case KitCommitOutcome::Lost: return "lost";
  }
  return "lost";
}

}  // namespace

std::string ReadBackProblemOf(const val& found, const val& wanted) {
  const std::vector<std::uint8_t> bytes = FromJs(found);
  return ReadBackProblem(bytes, std::int64_t(bytes.size()), FromJs(wanted));
}

val CommitMessage(const std::string& kind, const std::string& kitName, const std::string& reason,
                  const std::string& putBackReason, const std::string& savedCopy, const std::string& saveReason) {
  KitCommitResult result;
  if (kind == "changed")
    result = NotWrittenResult(kitName, ChangedMeanwhileText);
  else if (kind == "not-written")
    result = NotWrittenResult(kitName, reason);
  else if (kind == "put-back")
    result = PutBackResult(kitName, reason);
  else
    result = DamagedResult(kitName, reason, putBackReason, savedCopy, saveReason);
  val message = val::object();
  message.set("outcome", std::string(OutcomeName(result.Outcome)));
  message.set("text", result.Message);
  return message;
}
