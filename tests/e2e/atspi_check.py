#!/usr/bin/python3
"""Reads the running program through the AT-SPI tree, as a screen reader does.

dump:   prints every object's role, name and description (tab-separated), one per line.
expect NAME...: waits until each NAME is the accessible name of some object; exit 1 if not.
listen SECONDS: prints the name changes the program announces meanwhile ("name-changed\tNAME").
"""
import sys
import time

import pyatspi


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name in ("corvalin", "Corvalin/2"):
            return app
    return None


def walk(node, out, depth=0):
    if node is None or depth > 40:
        return
    try:
        out.append((node.getRoleName(), node.name or "", node.description or ""))
        for child in node:
            walk(child, out, depth + 1)
    except Exception:  # an object that went away meanwhile
        pass


def objects():
    app = program()
    out = []
    if app is not None:
        walk(app, out)
    return out


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else "dump"
    if command == "dump":
        for role, name, description in objects():
            print(f"{role}\t{name}\t{description}")
        return 0 if program() is not None else 1
    if command == "expect":
        wanted = set(sys.argv[2:])
        deadline = time.time() + 10
        while time.time() < deadline:
            names = {name for _, name, _ in objects()}
            missing = wanted - names
            if not missing:
                return 0
            time.sleep(0.3)
        for name in sorted(missing):
            print(f"missing\t{name}")
        return 1
    if command == "listen":
        seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 3

        def changed(event):
            try:
                print(f"name-changed\t{event.source.name}\t{event.source.description}", flush=True)
            except Exception:
                pass

        pyatspi.Registry.registerEventListener(changed, "object:property-change:accessible-name")
        from gi.repository import GLib

        GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop())
        pyatspi.Registry.start()
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
