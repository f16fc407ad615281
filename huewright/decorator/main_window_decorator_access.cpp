// The decorator page as the keyboard and assistive tools reach it: its
// buttons, the facet menu target (a colour carried over it opens the menu,
// as under the pointer), the facet menu's items, the facet boxes, and the
// room chooser with its kinds and thumbnails.

#include <string>

#include "huewright/core/program_state.h"
#include "huewright/core/rooms.h"
#include "huewright/decorator/decorator_page.h"
#include "huewright/window/keyboard_access.h"
#include "huewright/window/main_window.h"

namespace huewright {

using namespace forms;

void Form1::describeDecoratorPage() {
  decoratorPage.describeForKeyboard();
}

void DecoratorPage::describeForKeyboard() {
  FormAccess& keys = FormAccess::of(form);
  // The small target beside the room: a colour carried onto it opens the facet menu.
  keys.add(AccessRole::Swatch, {&Picture107}).name("Facet menu target");
  keys.addEach(AccessRole::Swatch, Picture3000)
      .name([this](int16_t i) {
        const std::string facet = i >= 0 && static_cast<size_t>(i) < facetNames.size()
                                      ? facetNames[static_cast<size_t>(i)]
                                      : std::string();
        return "Facet " + std::to_string(i + 1) + (facet.empty() ? "" : ", " + facet) + ", " +
               colourName(Picture3000(i).BackColor());
      })
      .carriesColour()
      .joinsPrevious();
  keys.addEach(AccessRole::ListItem, Picture104).name([this](int16_t i) {
    return "Colour the " + Label19(i).Caption();
  });
  keys.add(AccessRole::Button, pictures(Image53)).name("Rooms");
  keys.add(AccessRole::Button, pictures(Image54)).name("Undo the last facet colour");
  keys.add(AccessRole::Button, pictures(Image55)).name("Load a scheme");
  keys.add(AccessRole::Button, pictures(Image56)).name("Save the scheme");
  keys.add(AccessRole::Button, pictures(Image57)).name("Colour list page");
  keys.add(AccessRole::Button, pictures(Image44)).name("Interior rooms");
  keys.add(AccessRole::Button, pictures(Image43)).name("Exterior rooms").joinsPrevious();
  for (int16_t room = 1; room <= kRoomCount; ++room) {
    // Rooms are numbered within their kind, as the chooser shows them.
    int16_t number = 0;
    for (int16_t r = 1; r <= room; ++r)
      if (std::string(roomInfo(r).kind) == roomInfo(room).kind) ++number;
    const std::string name =
        std::string(roomInfo(room).kind == std::string("interior") ? "Interior room "
                                                                   : "Exterior view ") +
        std::to_string(number);
    AccessEntry& e = keys.add(AccessRole::Button, pictures(roomThumbnail(room))).name(name);
    if (room > 1) e.joinsPrevious();
  }
  keys.add(AccessRole::Button, pictures(Picture96)).name("Close the rooms");
}

} // namespace huewright
