#include "huewright/window/save_questions.h"

#include "platform/forms/runtime.h"

namespace huewright {

using namespace forms;

bool saveOrAsk(const std::function<std::string()>& save, const std::string& goingOn,
               const std::string& staying) {
  for (;;) {
    std::string text = save();
    if (text.empty()) return true;
    if (text.back() != '.') text += '.';
    text += "\n\nTry again? No " + goingOn + "; Cancel " + staying + ".";
    switch (MsgBox(text, vbYesNoCancel + vbExclamation + vbDefaultButton3)) {
    case vbYes:
      continue;
    case vbNo:
      return true;
    default:
      return false;
    }
  }
}

} // namespace huewright
