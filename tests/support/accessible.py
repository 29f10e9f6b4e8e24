#!/usr/bin/python3
# Finds the first showing control whose accessible name is NAME in the running application APP
# through the accessibility bus and prints, by WHAT:
#   center (default)  "X Y", its centre on the screen
#   box               "X Y W H", its place and size on the screen
#   state             "enabled" or "disabled"
# Exits 1 when there is no such control (yet). Usage: accessible.py APP NAME [WHAT]
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, name, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.get_name() == name:
            states = node.get_state_set()
            if states.contains(Atspi.StateType.SHOWING):
                return node
        for i in range(node.get_child_count()):
            found = walk(node.get_child_at_index(i), name, depth + 1)
            if found is not None:
                return found
    except gi.repository.GLib.GError:
        return None
    return None


def describe(control, what):
    if what == "state":
        sensitive = control.get_state_set().contains(Atspi.StateType.SENSITIVE)
        return "enabled" if sensitive else "disabled"
    box = control.get_extents(Atspi.CoordType.SCREEN)
    if what == "box":
        return f"{box.x} {box.y} {box.width} {box.height}"
    return f"{box.x + box.width // 2} {box.y + box.height // 2}"


def main():
    app_name, name = sys.argv[1], sys.argv[2]
    what = sys.argv[3] if len(sys.argv) > 3 else "center"
    if what not in ("center", "box", "state"):
        print(f"unknown request {what}", file=sys.stderr)
        return 2
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_name() != app_name:
            continue
        control = walk(app, name)
        if control is None:
            continue
        print(describe(control, what))
        return 0
    return 1


sys.exit(main())
