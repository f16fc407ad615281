#pragma once
// The question a save asks when it failed: what next.

#include <functional>
#include <string>

namespace huewright {

// Runs `save` (which answers "" when it saved, else what could not be saved
// and the system's reason) until it saves or the user says otherwise: each
// failure is told and asks whether to try again (Yes), to go on without the
// save (No: `goingOn` says what that does) or to stay (Cancel, the default,
// so that nothing is lost by a key pressed in haste: `staying` says where).
// True to go on, saved or not; false to stay.
bool saveOrAsk(const std::function<std::string()>& save, const std::string& goingOn,
               const std::string& staying);

} // namespace huewright
