/*
 * Looks for the folder of help pages before asking the desktop to open one, and tells the user
 * when either step fails.
 */
#include "huewright/window/help.h"

#include <filesystem>

#include "platform/forms/runtime.h"
#include "platform/system/desktop.h"
#include "platform/system/files.h"

namespace huewright {

void showHelp(int32_t& command, int32_t& data) {
  std::string folder = sys::resolvePath(shellState.helpFileName);
  // Cuts a four-character extension such as ".chm"; shorter paths stay whole.
  if (folder.size() > 4) folder.resize(folder.size() - 4);
  // With an error code is_directory does not throw, and a failed check counts as no folder.
  std::error_code ec;
  if (shellState.helpFileName.empty() || !std::filesystem::is_directory(folder, ec)) {
    forms::MsgBox("Help File Not Found!", forms::vbInformation);
    return;
  }
  if (!sys::HtmlHelpA(nullptr, shellState.helpFileName.c_str(), static_cast<uint32_t>(command),
                      static_cast<uintptr_t>(data)))
    forms::MsgBox("The help page " +
                      sys::helpPagePath(shellState.helpFileName, static_cast<uint32_t>(command),
                                        static_cast<uintptr_t>(data)) +
                      " could not be opened.",
                  forms::vbOKOnly);
}

} // namespace huewright
