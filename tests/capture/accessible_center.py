#!/usr/bin/python3
# Prints "X Y", the screen centre of the first showing control whose accessible name is NAME
# in the running application APP, found through the accessibility bus; exits 1 when there is
# none (yet). Usage: accessible_center.py APP NAME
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


def main():
    app_name, name = sys.argv[1], sys.argv[2]
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_name() != app_name:
            continue
        control = walk(app, name)
        if control is None:
            continue
        box = control.get_extents(Atspi.CoordType.SCREEN)
        print(box.x + box.width // 2, box.y + box.height // 2)
        return 0
    return 1


sys.exit(main())
