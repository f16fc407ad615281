// The web page designer's page as the keyboard and assistive tools reach it:
// each frame of the preview with its sample texts (colours carried and
// dropped like the swatches'), the page's buttons, and the layout pop-up.

#include <string>

#include "huewright/web/frame_colors.h"
#include "huewright/web/web_page.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/main_window.h"

namespace huewright {

using namespace forms;

namespace {
std::string frameName(int16_t k) {
  static const char* const frames[kPageFrames] = {"Main frame", "Top frame", "Left frame"};
  return k >= 0 && k < kPageFrames ? frames[k] : "Frame";
}
} // namespace

void Form1::describeWebPage() {
  webPage.describeForKeyboard();
}

// The order of the add calls matters, because it is the Tab order: frames, sample texts, page
// buttons, then the pop-up's buttons.
void WebPage::describeForKeyboard() {
  FormAccess& keys = FormAccess::of(form);
  keys.addEach(AccessRole::Swatch, Picture47)
      .name([this](int16_t k) {
        return frameName(k) + " background, " + colourName(Picture47(k).BackColor());
      })
      .carriesColour();
  // Indexed by FrameRole, so the order must match that enum. It is static because the name
  // functions below use it without capturing it, after this function has returned.
  static const char* const roles[kFrameRoles] = {
      "background", "heading 1", "heading 2", "paragraph", "link", "active link", "visited link"};
  for (int r = roleHeading1; r < kFrameRoles; ++r) {
    // The reference is to a member array of the page, so the name function may keep it beyond this
    // pass of the loop.
    ControlArray<Label>& texts = previewTexts(static_cast<FrameRole>(r));
    keys.addEach(AccessRole::Swatch, texts)
        .name([&texts, r](int16_t k) {
          return frameName(k) + " " + roles[r] + ", " + colourName(texts(k).ForeColor());
        })
        .carriesColour()
        .joinsPrevious();
  }
  keys.add(AccessRole::Button, pictures(Image34)).name("Undo the last colour drop");
  keys.add(AccessRole::Button, pictures(Image30)).name("Preview colours to export list");
  keys.add(AccessRole::Button, pictures(Image31)).name("Preview in the browser");
  keys.add(AccessRole::Button, pictures(Image32)).name("Frame layouts");
  keys.add(AccessRole::Button, pictures(Image33)).name("Save the pages");
  // Both tables are indexed by layout number, 0..3, so a name and its button must stay at the same
  // position.
  const char* layouts[4] = {"Main frame only", "Top and main frames", "Left and main frames",
                            "Top, left and main frames"};
  ControlArray<ImageControl>* buttons[4] = {&Image35, &Image36, &Image37, &Image38};
  for (int16_t layout = 0; layout < 4; ++layout) {
    AccessEntry& e = keys.add(AccessRole::Button, pictures(*buttons[layout])).name(layouts[layout]);
    // Layout 0 starts the group; joining it too would tie it to the save button added just before.
    if (layout > 0) e.joinsPrevious();
  }
  keys.add(AccessRole::Button, pictures(Image39)).name("Close the layouts");
}

} // namespace huewright
