#pragma once
// Help: the program's help pages, one per topic, beside the program in the
// folder named like the help file ("HuewrightHelp.chm" -> "HuewrightHelp/"),
// opened in the desktop's browser. The help file is shellState.helpFileName.

#include <cstdint>
#include <string>

#include "huewright/core/program_state.h"

namespace huewright {

constexpr int32_t HH_DISPLAY_TOPIC = 0;
constexpr int32_t HH_HELP_CONTEXT = 15;

// Opens the topic (HH_HELP_CONTEXT, data the topic) or the default page
// (HH_DISPLAY_TOPIC). With no help file name, or no help pages beside the
// program, it says "Help File Not Found!"; a page that cannot be opened is
// reported in a message box.
void showHelp(int32_t& command, int32_t& data);

} // namespace huewright
