/*
 * Repeats a save until it succeeds or the user's answer ends it. saveOrAsk tells its caller
 * whether to go on, while saveChosenFile returns nothing and treats a changed file apart from an
 * ordinary failure. The latter works from remembered stamps: an attempt is given the stamp known
 * for the file, and a success stores the new one.
 */
#include "huewright/window/save_questions.h"

#include "huewright/core/known_files.h"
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
    // Cancel ends here, as would any answer other than Yes or No, so going on needs an explicit
    // choice.
    default:
      return false;
    }
  }
}

bool askToReplaceChangedFile(const std::string& path) {
  return MsgBox(path + " was changed since Huewright read or saved it here: another copy of "
                       "Huewright, or another program, wrote it.\n\nReplace it?",
                vbYesNo + vbExclamation + vbDefaultButton2) == vbYes;
}

void saveChosenFile(
    const std::string& file, const std::string& failure,
    const std::function<atomicfile::Result(const atomicfile::Stamp&, std::string&)>& save) {
  // A file never read here is replaced as it was when the user agreed to it.
  if (!isKnownFile(file)) rememberFileAsItIs(file);
  for (;;) {
    std::string error;
    // The stamp is looked up anew on each pass because agreeing to replace a changed file updates
    // it; with the old one the save would report Changed again.
    const atomicfile::Result written = save(knownStamp(file), error);
    if (written) {
      rememberFile(file, written.stamp);
      return;
    }
    if (written.stage == atomicfile::Result::Changed) {
      if (!askToReplaceChangedFile(file)) return;
      rememberFileAsItIs(file);
      continue;
    }
    if (MsgBox(failure + error + ". Any earlier file is kept.",
               vbRetryCancel + vbExclamation + vbDefaultButton2) != vbRetry)
      return;
  }
}

} // namespace huewright
