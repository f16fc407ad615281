#pragma once
// Our hidden windows as the window manager sees them. A window manager takes
// a window off the screen when it sees it unmapped, and then says so by the
// window's WM_STATE (ICCCM 4.1.3.1); a Wayland compositor's X11 window manager
// takes the window away there too. Until then the screen may still show it.

namespace sys::detail {

// Waits, up to the deadline (milliseconds), until the window manager has let
// go of every top-level window of ours that is hidden. A window no window
// manager ever took has no WM_STATE and is not waited for; without X11 there
// is nothing to wait for.
void waitUntilHiddenWindowsAreWithdrawn(int deadlineMs);

} // namespace sys::detail
