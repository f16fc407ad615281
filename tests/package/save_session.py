#!/usr/bin/python3
"""Saves a session with the installed Huewright, as its user would.

    save_session.py PROGRAM SESSION_FILE

Starts its own X server (Xvfb) and session bus, and PROGRAM with the accessibility bridge
on; then, through the accessibility tree alone (the way tests/accessibility reads the
program), opens the Options window, presses "Save session", types SESSION_FILE into the
file dialog and saves. Exits 0 once the program has written the file and ended; prints
what failed otherwise. Run by the Debian package test as an ordinary user, whose HOME and
XDG folders the caller sets."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "accessibility"))
from read_tree import (Failed, ProgramOnPrivateDesktop, act, find, main_window, press,  # noqa: E402
                       top_windows, wait_for, walk)


def window(title, other_than=()):
    def probe():
        for win in top_windows():
            if win.name == title and win not in other_than and win.childCount:
                return win
        return None
    return wait_for(f"the window {title!r}", probe)


def file_dialog(known):
    """The file dialog: the program's new window with a text entry."""
    def probe():
        for win in top_windows():
            if win in known:
                continue
            for node, _ in walk(win):
                if node.getRoleName() == "text":
                    return win, node
        return None
    return wait_for("the file dialog", probe)


def main():
    program, session = sys.argv[1], sys.argv[2]
    home = os.environ["HOME"]
    drop = ("TESSARY_REGISTRY", "TESSARY_REGISTRY_SYSTEM", "TESSARY_REGISTRY_READONLY")
    failure = None
    with ProgramOnPrivateDesktop(program, home, drop=drop) as desktop:
        app = desktop.app
        try:
            main_win = wait_for("the main window", main_window, 60)
            press(main_win, "push button", "Options")
            options = window("Options", other_than=(main_win,))
            press(options, "push button", "Save session")
            dialog, entry = file_dialog((main_win, options))
            time.sleep(0.5)
            entry.queryEditableText().setTextContents(session)
            wait_for("the name typed", lambda: entry.queryText().getText(0, -1) == session)
            press(dialog, "push button", "Save")
            wait_for("the session file", lambda: os.path.isfile(session), 30)
            press(options, "push button", "Close")
            press(main_win, "push button", "Exit")
            wait_for("the program to end", lambda: app.poll() is not None, 30)
            if app.returncode != 0:
                raise Failed(f"the program ended with {app.returncode}")
        except Failed as e:
            failure = str(e)
    if failure:
        print("FAIL:", failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
