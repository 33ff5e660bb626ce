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
    result = work();
    if (!result["messages"].isUndefined()) messages = result["messages"];
  } catch (...) {
    messages.call<void>("push", Message(OutcomeOf(std::current_exception()).Reason, ApplicationTitle));
  }
  result.set("messages", messages);
  return result;
}

val MessageOf(const Outcome& outcome) {
  return Message(outcome.Reason, outcome.Kind == OutcomeKind::Failed ? ApplicationTitle : ErrorCaption);
}

val LoadMessages(const Outcome& loaded) {
  val messages = val::array();
  if (loaded.Kind == OutcomeKind::NotEightBit || loaded.Kind == OutcomeKind::Refused)
    messages.call<void>("push", Message(loaded.Reason, ErrorCaption));
  return messages;
}

std::string MisplacedRefusal(const KitSlot& slot) {
  return "Not exported: " + MisplacedText(slot) +
         " (see Inside the kit); tick \"Even into a kit whose directory disagrees\" to export into it all the same.";
}

void SetNotes(val& result, const std::string& kitName, const ExportPlan& plan) {
  if (!plan.Recoloured.empty() && plan.OwnPalette)
    result.set("recoloured", kitName + ": " + RecolouredText(*plan.OwnPalette, plan.Recoloured));
}
