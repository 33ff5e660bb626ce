#include "Messages.h"

#include <exception>

#include "JsBytes.h"
#include "image/GBitmap.h"
#include "platform/Seams.h"

using emscripten::val;

val Gathered(const std::function<val()>& work) {
  val messages = val::array();
  const MessageBoxHandler before = SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned) {
    messages.call<void>("push", Message(text, caption));
    return IDOK;
  });
  val result = val::object();
  try {
    result = work();
  } catch (...) {
    messages.call<void>("push", Message(OutcomeOf(std::current_exception()).Reason, ApplicationTitle));
  }
  SetMessageBoxHandler(before);
  result.set("messages", messages);
  return result;
}

val MessageOf(const Outcome& outcome) {
  return Message(outcome.Reason, outcome.Kind == OutcomeKind::Failed ? ApplicationTitle : ErrorCaption);
}
