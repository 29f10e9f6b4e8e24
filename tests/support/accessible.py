#!/usr/bin/python3
# Finds the first showing control whose accessible name is NAME (with --described: whose
# accessible description is NAME) in the running application APP through the accessibility bus
# and prints, by WHAT:
#   center (default)  "X Y", its centre on the screen
#   box               "X Y W H", its place and size on the screen
#   state             "enabled" or "disabled"
#   name              its accessible name (what a screen reader says first)
# Exits 1 when there is no such control (yet).
# Usage: accessible.py [--described] APP NAME [WHAT]
#        accessible.py --list APP   every showing control as "name<TAB>description<TAB>role"
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, name, key, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if key(node) == name:
            states = node.get_state_set()
            if states.contains(Atspi.StateType.SHOWING):
                return node
        for i in range(node.get_child_count()):
            found = walk(node.get_child_at_index(i), name, key, depth + 1)
            if found is not None:
                return found
    except gi.repository.GLib.GError:
        return None
    return None


def showing(node, depth=0):
    if node is None or depth > 40:
        return
    try:
        if node.get_state_set().contains(Atspi.StateType.SHOWING):
            yield node
        for i in range(node.get_child_count()):
            yield from showing(node.get_child_at_index(i), depth + 1)
    except gi.repository.GLib.GError:
        return


def describe(control, what):
    if what == "name":
        return control.get_name()
    if what == "state":
        sensitive = control.get_state_set().contains(Atspi.StateType.SENSITIVE)
        return "enabled" if sensitive else "disabled"
    box = control.get_extents(Atspi.CoordType.SCREEN)
    if what == "box":
        return f"{box.x} {box.y} {box.width} {box.height}"
    return f"{box.x + box.width // 2} {box.y + box.height // 2}"


def applications(app_name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == app_name:
            yield app


def main():
    args = sys.argv[1:]
    if args[:1] == ["--list"]:
        found = False
        for app in applications(args[1]):
            for node in showing(app):
                found = True
                print(f"{node.get_name()}\t{node.get_description()}\t{node.get_role_name()}")
        return 0 if found else 1
    key = Atspi.Accessible.get_name
    if args[:1] == ["--described"]:
        key = Atspi.Accessible.get_description
        args = args[1:]
    app_name, name = args[0], args[1]
    what = args[2] if len(args) > 2 else "center"
    if what not in ("center", "box", "state", "name"):
        print(f"unknown request {what}", file=sys.stderr)
        return 2
    for app in applications(app_name):
        control = walk(app, name, key)
        if control is None:
            continue
        print(describe(control, what))
        return 0
    return 1


sys.exit(main())
