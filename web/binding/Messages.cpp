/*
 * Turns engine outcomes and escaping exceptions into the texts and captions the page shows.
 * Gathered wraps a whole call, while the rest word single outcomes, refusals and notes.
 */
#include "Messages.h"

#include <exception>

#include "JsBytes.h"
#include "kit/ExportPlan.h"
#include "image/GBitmap.h"

using emscripten::val;

val Gathered(const std::function<val()>& work) {
  val messages = val::array();
  val result = val::object();
  try {
    // When work throws, this assignment does not happen, so result is still the empty object that
    // messages is then set on.
    result = work();
    if (!result["messages"].isUndefined()) messages = result["messages"];
  } catch (...) {
    messages.call<void>("push", Message(OutcomeText(OutcomeOf(std::current_exception())), ApplicationTitle));
  }
  result.set("messages", messages);
  return result;
}

val MessageOf(const Outcome& outcome) {
  return Message(OutcomeText(outcome), outcome.Kind == OutcomeKind::Failed ? ApplicationTitle : ErrorCaption);
}

val LoadMessages(const Outcome& loaded) {
  val messages = val::array();
  // A system failure gives an empty list here, though MessageOf would word it.
  if (loaded.Kind == OutcomeKind::NotEightBit || loaded.Kind == OutcomeKind::Refused)
    messages.call<void>("push", Message(OutcomeText(loaded), ErrorCaption));
  return messages;
}

std::string MisplacedRefusal(const KitSlot& slot) {
  return OutcomeText(Because(OutcomeKind::Refused, Problem::MisplacedTick, MisplacedProblem(slot)));
}

void SetNotes(val& result, const std::string& kitName, const ExportPlan& plan) {
  // Otherwise the field stays unset, which the page sees as undefined.
  if (!plan.Recoloured.empty() && plan.OwnPalette)
    result.set("recoloured", kitName + ": " + RecolouredText(*plan.OwnPalette, plan.Recoloured));
}
