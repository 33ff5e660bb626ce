#include "Messages.h"

#include <new>

#include "JsBytes.h"
#include "platform/Seams.h"
#include "platform/SysUtils.h"

using emscripten::val;

val Gathered(const std::function<val()>& work) {
  val messages = val::array();
  const MessageBoxHandler before = SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned) {
    messages.call<void>("push", Message(text, caption));
    return IDOK;
  });
  val result = val::object();
  bool failed = true;
  try {
    result = work();
    failed = false;
  } catch (const Exception& e) {
    messages.call<void>("push", Message(e.Message(), ApplicationTitle));
  } catch (const std::bad_alloc&) {
    messages.call<void>("push", Message(OutOfMemoryText, ApplicationTitle));
  }
  SetMessageBoxHandler(before);
  result.set("messages", messages);
  result.set("failed", failed);
  return result;
}
