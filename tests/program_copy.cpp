// One copy of Huewright for the tests of several copies at once on one home:
// the program's main window on the offscreen platform, worked through the
// runtime's test input by commands read one per line from standard input.
// Each command answers one line on standard output; the copy says "ready"
// once its window is up and its palette read.
//
//   add <n>                 drops n new colours on the palette grid
//   delete <k>              drags swatch k to the trash
//   clear-exports           clears the export list
//   page <m>                presses and releases the tab of page m
//   exit <prompt> <box>...  presses the exit button; the palette-changed prompt,
//                           when it comes, is answered "ok" or "cancel", and each
//                           message box in turn yes, no, cancel, ok or retry.
//                           Answers what each box said ("box: <text>", line breaks
//                           as "\n"), then "ended" or "stayed", all joined by " | ".
//
// The environment names the home (XDG_CONFIG_HOME, XDG_DATA_HOME) and the
// program's folder (HUEWRIGHT_HOME), as the test set them for every copy.

#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "huewright/core/program_state.h"
#include "huewright/lists/palette_changed_window.h"
#include "huewright/lists/palette_page.h"
#include "huewright/shell/program.h"
#include "huewright/window/main_window.h"
#include "platform/com/activation.h"
#include "platform/forms/runtime.h"
#include "platform/forms/testing.h"
#include "platform/forms/third_party_leaks.h"

extern "C" const char* __lsan_default_suppressions() {
  return forms::kThirdPartyLeaks;
}

namespace {

using namespace huewright;
using namespace forms;
using namespace forms::testing;

std::string oneLine(std::string text) {
  for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
    text.replace(at, 1, "\\n");
  return text;
}

std::string exitAnswer(Form1& f, std::istringstream& words, MessageBoxScript& boxes, bool& ended) {
  std::string prompt;
  words >> prompt;
  const std::map<std::string, int16_t> answers = {
      {"yes", vbYes}, {"no", vbNo}, {"cancel", vbCancel}, {"ok", vbOK}, {"retry", vbRetry}};
  const size_t before = boxes.shown().size();
  for (std::string word; words >> word;)
    boxes.answer(answers.at(word));
  onNextModal([prompt](Form& dialog) {
    auto& d = static_cast<palchangedfrm&>(dialog);
    ControlArray<PictureBox>& button = prompt == "ok" ? d.Picture1 : d.Picture2;
    press(button(0), vbLeftButton, 5, 5);
    release(button(1), vbLeftButton, 5, 5);
  });
  press(f.Picture53(0), vbLeftButton, 13, 13);
  release(f.Picture53(1), vbLeftButton, 13, 13);
  processEvents();
  std::string answer;
  for (size_t i = before; i < boxes.shown().size(); ++i)
    answer += "box: " + oneLine(boxes.shown()[i].prompt) + " | ";
  return answer + (ended ? "ended" : "stayed");
}

} // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application app(argc, argv);
  setAppTitle("Huewright");
  CoInitialize(nullptr);
  bool ended = false;
  endProgram = [&] { ended = true; };
  TestClock clock;
  MessageBoxScript boxes; // none is ever shown: a copy has nobody to answer it
  Form1& f = mainWindow();
  f.Show();
  processEvents();
  clock.advance(50); // the palette's loader
  std::cout << (boxes.shown().empty() ? "ready"
                                      : "ready, but told: " + oneLine(boxes.shown()[0].prompt))
            << std::endl;
  for (std::string line; !ended && std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string answer = "done";
    if (command == "add") {
      int n = 0;
      words >> n;
      for (int i = 0; i < n; ++i) {
        f.adoptColor((i * 0x0F1D2B + 0x102030) & 0xFFFFFF);
        dragAndDrop(f.Picture1, f.palettePage.Picture18, 100, 8);
      }
    } else if (command == "delete") {
      int16_t k = 0;
      words >> k;
      dragAndDrop(f.palettePage.Label1000(k), f.palettePage.Picture78, 5, 5);
    } else if (command == "clear-exports") {
      f.clearExportList();
    } else if (command == "page") {
      int16_t page = 0;
      words >> page;
      f.clickTab(page);
    } else if (command == "exit") {
      answer = exitAnswer(f, words, boxes, ended);
    } else {
      answer = "no such command: " + command;
    }
    std::cout << answer << std::endl;
  }
  if (!ended) unloadMainWindow();
  processEvents();
  CoUninitialize();
  return 0;
}
