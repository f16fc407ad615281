#!/usr/bin/python3
"""Reads Huewright's accessibility tree as a screen reader reads it.

Starts its own X server (Xvfb), a private session bus (the desktop's
accessibility bus and registry start on it when asked for) and the program
with the accessibility bridge on. Then, through the tree's own actions alone,
it presses each page tab and reads the page (and steps a slider there), and
opens every dialog of the program, reads it and leaves it by one of its
buttons: the options and the About window, the hue grid, the eyedropper, the
output choice, the printer dialog and the print preview, the colour-name
dialog, and the prompt for a changed palette, which the exit raises. Fails on any interactive object shown
without a name or a role or heard twice, on a window missing controls it must
show, and on a window that does not come or go when its button is pressed.

    read_tree.py PROGRAM [--print WINDOW[,WINDOW...]]

With --print it prints those pages' or dialogs' trees. Run by ctest with
Debian's python3 (pyatspi is Debian's package)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

INTERACTIVE = {
    "push button", "toggle button", "radio button", "check box", "page tab", "slider",
    "spin button", "text", "entry", "combo box", "list item", "table cell", "scroll bar",
    "menu item", "list", "link",
}

# Names each window must show (a prefix is enough for those carrying a value).
EXPECTED = {
    "Mixer": ["Red slider", "Red value", "Red up", "Red axis", "Hue and saturation wheel",
              "Brightness bar", "Current colour, #", "RGB ", "Harmony swatch 1, #",
              "Copy the export list", "HTML format", "Options", "Exit"],
    "Mixer with wells and panel": ["Paint well 1, #", "Harmony background panel, #",
                                   "White harmony background"],
    "HSB picker": ["Hue mode", "Hue strip", "Saturation and brightness field"],
    "Palette": ["Palette grid, ", "Colour 1, ", "New palette", "Load palette",
                "Palette to export list"],
    "Web page": ["Main frame background, #", "Main frame heading 1, #", "Frame layouts",
                 "Save the pages"],
    "Decorator": ["Facet menu target", "Rooms", "Load a scheme", "Colour list page"],
    "Options": ["Load session", "Save session", "Export header", "Undo depth",
                "Fixed slider gradients", "About", "Close"],
    "About": ["https://", "Close"],
    "Hue Grid": ["Hue "],
    "Press Escape to end": ["Zoom in", "Zoom out", "Help", "Colour under the pointer, #",
                            "Close"],
    "Export": ["Document", "Printer", "Picture", "Close"],
    "Printer Select": ["Name", "Status, ", "Paper size", "Paper source", "Portrait",
                       "Landscape", "Preview", "Ok", "Cancel", "Close"],
    "Print Preview": ["Zoom in", "Zoom out", "Previous page", "Page number", "Next page",
                      "Print", "Cancel", "Close"],
    "Color Name": ["Colour name", "Ok", "Cancel"],
    "Palette Changed": ["Ok", "Cancel"],
}


# What a dialog asks that only its picture shows, said as the window's description.
DESCRIBED = {
    "Palette Changed": "Palette has changed. Save changes?",
    "Export": "Export colors to:",
}


def start(argv, **kw):
    return subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


class Failed(Exception):
    pass


def wait_for(what, probe, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            found = probe()
        except Exception:  # an object of a window that is closing, read as it goes
            found = None
        if found:
            return found
        time.sleep(0.2)
    raise Failed(f"{what} did not come within {seconds} s")


class ProgramOnPrivateDesktop:
    """PROGRAM with the accessibility bridge on, on an X server (Xvfb) and session bus of its
    own, with HOME's folders as the caller gives them in `env` and the variables in `drop`
    unset; the program, the bus and the server are stopped on leaving."""

    def __init__(self, program, home, env=None, drop=()):
        self.program, self.home, self.extra, self.drop = program, home, env or {}, drop

    def __enter__(self):
        r, w = os.pipe()
        self.xvfb = start(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                           "-nolisten", "tcp"], pass_fds=(w,))
        os.close(w)
        # The server writes the number and its newline apart: the pipe stays open for both,
        # or the server dies of the second write.
        display = b""
        while not display.endswith(b"\n"):
            part = os.read(r, 16)
            if not part:
                break
            display += part
        os.close(r)
        display = display.decode().strip()
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                              "--print-pid=1"], capture_output=True, text=True, check=True)
        address, self.bus_pid = bus.stdout.split()[:2]
        env = dict(os.environ, DISPLAY=":" + display, DBUS_SESSION_BUS_ADDRESS=address,
                   XDG_RUNTIME_DIR=self.home, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1", QT_QPA_PLATFORM="xcb",
                   CUPS_SERVER=self.home + "/no-cups", **self.extra)
        for name in ("WAYLAND_DISPLAY", "HUEWRIGHT_HOME", "QT_LOGGING_RULES") + tuple(self.drop):
            env.pop(name, None)
        os.environ.update(env)  # the accessibility client reaches the bus through it
        self.app = subprocess.Popen([self.program], env=env, stdout=subprocess.DEVNULL)
        return self

    def __exit__(self, *exc):
        if self.app.poll() is None:
            self.app.terminate()
        try:
            self.app.wait(10)
        except subprocess.TimeoutExpired:
            self.app.kill()
        subprocess.run(["kill", self.bus_pid])
        self.xvfb.terminate()
        self.xvfb.wait(10)
        return False


def main_window():
    """The program's main window: the splash window has the program's name too, so it is the
    one with the page tabs."""
    for win in top_windows():
        if win.name == "Huewright" and find(win, "page tab", "Mixer"):
            return win
    return None


def showing(node):
    import pyatspi
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None and showing(child):
            yield from walk(child, depth + 1)


def interactive(node):
    import pyatspi
    if node.getRoleName() in INTERACTIVE:
        return True
    if node.getState().contains(pyatspi.STATE_FOCUSABLE):
        return True
    try:
        return node.queryAction().nActions > 0
    except NotImplementedError:
        return False


def check(window, title):
    """Names and roles of every interactive object shown, each control heard once;
    the window's own names."""
    faults, names, heard = [], [], set()
    for node, depth in walk(window):
        names.append(node.name)
        role = node.getRoleName()
        if depth and interactive(node):
            if not node.name or role in ("filler", "unknown", "invalid", "panel"):
                faults.append(f"{title}: a {role} named {node.name!r} without a name or role")
            elif (role, node.name) in heard:
                faults.append(f"{title}: the {role} {node.name!r} twice")
            heard.add((role, node.name))
        elif depth and not node.childCount and role in ("filler", "unknown", "invalid"):
            # A control that says nothing of what it is.
            faults.append(f"{title}: a {role} without a role")
    if title in DESCRIBED and window.description != DESCRIBED[title]:
        faults.append(f"{title}: described as {window.description!r}")
    for name in EXPECTED.get(title, []):
        if not any(n.startswith(name) for n in names):
            faults.append(f"{title}: no control named {name!r}")
    return faults


def dump(window):
    lines = []
    for node, depth in walk(window):
        extra = ""
        try:
            v = node.queryValue()
            extra = f" value {v.currentValue:g} of {v.minimumValue:g}..{v.maximumValue:g}"
        except NotImplementedError:
            pass
        if depth == 0 and node.description:
            extra = f" ({node.description})"
        if node.name or interactive(node) or depth == 0:
            lines.append("  " * depth + f"{node.getRoleName()} {node.name!r}{extra}")
    return "\n".join(lines)


def find(window, role, name):
    for node, _ in walk(window):
        if node.getRoleName() == role and node.name.startswith(name):
            return node
    return None


def act(node, action_name):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() == action_name:
            action.doAction(i)
            return
    raise Failed(f"{node.name!r} has no action {action_name!r}")


def press(window, role, name):
    node = wait_for(f"a {role} {name!r}", lambda: find(window, role, name), 10)
    act(node, "press")


def top_windows():
    import pyatspi
    out = []
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "huewright":
            continue
        for i in range(app.childCount):
            win = app.getChildAtIndex(i)
            if win is not None and showing(win):
                out.append(win)
    return out


class Reader:
    def __init__(self, printed):
        self.printed = printed
        self.faults = []
        self.main = None

    def read(self, window, title):
        self.faults += check(window, title)
        if title in self.printed:
            print(f"== {title}")
            print(dump(window))

    def window(self, title, other_than=None):
        """The window with this title, once it shows controls."""
        def probe():
            for win in top_windows():
                if win.name == title and win != other_than and win.childCount:
                    return win
            return None
        return wait_for(f"the window {title!r}", probe)

    def gone(self, win, title):
        wait_for(f"the window {title!r} to close", lambda: not any(
            w == win for w in top_windows()))

    def dialog(self, owner, button, title, read_as=None, leave_by=("push button", "Close")):
        """Presses the button that opens the dialog, reads it, leaves it."""
        press(owner, "push button", button)
        win = self.window(title, other_than=self.main)
        time.sleep(0.3)
        self.read(win, read_as or title)
        if leave_by:
            press(win, *leave_by)
            self.gone(win, title)
        return win


def main():
    program = sys.argv[1]
    printed = sys.argv[3].split(",") if len(sys.argv) > 3 and sys.argv[2] == "--print" else []
    home = tempfile.mkdtemp(prefix="hw-a11y-")
    # A palette of the user's, so that a change to it raises the prompt at exit.
    palettes = os.path.join(home, "data", "huewright", "Palettes")
    os.makedirs(palettes)
    built_in = os.path.join(os.path.dirname(os.path.realpath(program)), "Palettes")
    shutil.copy(os.path.join(built_in, "Websafe.pal"), os.path.join(palettes, "Mine.pal"))
    reader = Reader(printed)
    env = dict(HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data")
    with ProgramOnPrivateDesktop(program, home, env=env) as desktop:
        app = desktop.app
        try:
            import pyatspi

            try:
                window = reader.main = wait_for("the main window", main_window, 40)
            except Failed:
                # No page tab to be found: the window as it shows, read as the first page.
                window = max((w for w in top_windows() if w.name == "Huewright"),
                             key=lambda w: w.childCount, default=None)
                if window is not None:
                    reader.read(window, "Mixer")
                raise Failed("the main window shows no page tab named 'Mixer'")
            for page in ["Mixer", "HSB picker", "Palette", "Web page", "Decorator"]:
                tab = wait_for(f"the {page} tab", lambda: find(window, "page tab", page))
                act(tab, "press")
                wait_for(f"the {page} page", lambda: tab.getState().contains(pyatspi.STATE_SELECTED))
                time.sleep(0.5)
                reader.read(window, page)
                if page == "Mixer":
                    # A slider steps by its own action and says its new value.
                    red = find(window, "slider", "Red slider")
                    before = red.queryValue().currentValue
                    act(red, "increase")
                    wait_for("the red slider's step", lambda: red.queryValue().currentValue == before + 1)
                    act(red, "decrease")
                    wait_for("the red slider's step back", lambda: red.queryValue().currentValue == before)
                    press(window, "push button", "Paint wells")
                    press(window, "push button", "Harmony background")
                    wait_for("the harmony panel", lambda: find(window, "push button",
                                                               "Harmony background panel"))
                    reader.read(window, "Mixer with wells and panel")
                    press(window, "push button", "Paint wells")
                    press(window, "push button", "Harmony background")

            # The options, and the About window they open.
            options = reader.dialog(window, "Options", "Options", leave_by=None)
            reader.dialog(options, "About", "Huewright", read_as="About")
            press(options, "push button", "Close")
            reader.gone(options, "Options")
            # The hue grid, left by picking a cell; the eyedropper.
            reader.dialog(window, "Hue grid", "Hue Grid", leave_by=("list item", "Hue "))
            reader.dialog(window, "Eyedropper", "Press Escape to end")
            # The output choice, the printer dialog and its preview, all cancelled.
            choice = reader.dialog(window, "Output the export list", "Export", leave_by=None)
            press(choice, "push button", "Printer")
            printers = reader.window("Printer Select")
            time.sleep(0.3)
            reader.read(printers, "Printer Select")
            reader.dialog(printers, "Preview", "Print Preview", leave_by=("push button", "Cancel"))
            press(printers, "push button", "Cancel")
            reader.gone(printers, "Printer Select")
            # The user's palette chosen, a colour renamed through the colour-name
            # dialog (the right button's menu action); the exit then asks.
            press(window, "page tab", "Palette")
            press(window, "push button", "Choose a palette")
            press(window, "list item", "Mine")
            wait_for("the palette Mine.pal", lambda: find(window, "list", "Palette grid, Mine"))
            cell = wait_for("a colour", lambda: find(window, "list item", "Colour 1, "))
            act(cell, "showmenu")
            naming = reader.window("Color Name")
            time.sleep(0.3)
            reader.read(naming, "Color Name")
            press(naming, "push button", "Ok")
            reader.gone(naming, "Color Name")
            reader.dialog(window, "Exit", "Palette Changed", leave_by=("push button", "Cancel"))
            wait_for("the program to end", lambda: app.poll() is not None)
        except Failed as e:
            reader.faults.append(str(e))
    shutil.rmtree(home, ignore_errors=True)
    for f in reader.faults:
        print("FAIL:", f)
    print(f"{0 if reader.faults else 1} passed, {len(reader.faults)} failed")
    return 1 if reader.faults else 0


if __name__ == "__main__":
    sys.exit(main())
