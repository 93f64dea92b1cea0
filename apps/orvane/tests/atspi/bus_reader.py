#!/usr/bin/python3
# Reads the accessibility bus as a screen reader does, through Debian's pyatspi (at-spi2-core's
# client library), for the program tests that look at the real window through it.
#
# Started before the program, it listens for focus events at once (the toolkit's bridge asks the
# bus which events someone listens for when the program joins it), answers {"ready": true}, then
# takes one JSON command per line on standard input and answers one JSON line on standard output:
#   {"op": "tree", "app": NAME, "ms": M}   once the application NAME shows a frame (within M ms):
#                                          every node under it with its path, role, name, states,
#                                          actions, value range and whether it is shown; with
#                                          "extents": true also its box on the screen as
#                                          [x, y, width, height] ("extents")
#   {"op": "action", "name": N, "role": R, "index": I}
#                                          runs action I (default 0) of the shown node named N
#                                          (role R when given); answers the node's action names
# A node is named by "name" (with "prefix": true, the start of its name; no name: any) and
# optionally "role"; the first shown one counts.
#   {"op": "set_value", "name": N, "value": V}
#                                          sets the node's value through its Value interface
#   {"op": "node", "name": N, "role": R}   the node as "tree" gives it, or "missing"
#   {"op": "wait_focus", "name": N, "ms": M}
#                                          the first focus event (since the last one taken) on a
#                                          node named N, waiting up to M ms for it; N empty: any;
#                                          with "in_tree": true, only a node the tree holds;
#                                          with "role": R, only a node of that role; with
#                                          "state": S, only a node that read S as its event
#                                          was taken (a late event of a node the focus has
#                                          left since is passed over); with "before": true the
#                                          answer also lists the focus events passed over
#                                          ("before"), which are taken too
#   {"op": "focus_events"}                 the focus events not taken yet, and forgets them
# A focus event is a node's "object:state-changed:focused" turning on, with "in_tree": whether
# walking down from the application reaches the node, "object": the node's object path on the
# bus (two nodes of one name differ there), and "box": its [x, y, width, height] in the window's
# coordinates (as "focused" gives each node's). Focus and children-changed events carry "seq":
# the order in which the reader took them, one count for both kinds (the program sends them
# over one connection, so this is the order in which it sent them).
#   {"op": "grab_focus", "name": N, "role": R}
#                                          asks the shown node for the keyboard focus (its
#                                          Component interface); answers what the program said
#   {"op": "focused"}                      every shown node that reads focused now
#   {"op": "wait_focused", "box": [X, Y, W, H], "ms": M}
#                                          waits until a shown node reads focused whose box's
#                                          centre lies in the given box (no box: any node);
#                                          answers it, or on timeout the nodes read focused
#   {"op": "wait_one_focused", "ms": M}   waits until exactly one shown node reads focused;
#                                          answers it (with its "object" path), or on timeout
#                                          the nodes read focused
#   {"op": "children_events"}              the children-changed events not taken yet (kind,
#                                          source, index, the child's name), and forgets them
#   {"op": "log"}                          what the client library wrote on its error output
#                                          (a signal it dropped is told there)
#   {"op": "wait_node", "name": N, "role": R, "state": S, "present": P, "ms": M}
#                                          waits until the shown node N has (or, P false, lacks)
#                                          the state S, or with S empty until it is shown
#   {"op": "slow_keys", "ms": M}           listens for every key the program hands the bus, as a
#                                          screen reader's key echo does, and answers each only
#                                          after M ms (the bus of a busy machine); M 0 stops it;
#                                          answers the count of keys heard so far
# Every wait is bounded; the answer then carries "timeout": true. Errors answer {"error": ...}.
import json
import os
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

focus_events = []
# The count of focus and children-changed events taken so far (an event's "seq").
events_taken = [0]
# The nodes that told of focus, latest last (kept a while for "wait_focused").
focus_sources = []
children_events = []
app_name = "Orvane"


def states_of(node):
    try:
        return sorted(pyatspi.stateToString(s) for s in node.getState().getStates())
    except Exception:
        return []


def actions_of(node):
    try:
        action = node.queryAction()
    except (NotImplementedError, Exception):
        return []
    return [action.getName(i) for i in range(action.nActions)]


def value_of(node):
    try:
        value = node.queryValue()
    except (NotImplementedError, Exception):
        return None
    return {"current": value.currentValue, "minimum": value.minimumValue, "maximum": value.maximumValue}


# The client library gives up on a call to the program after 0.8 s, and then answers as if the
# node had no name, no parent or no such child: a focused node would read as outside the tree.
# A program on a busy machine answers later than that; every call still has its bound.
from gi.repository import Atspi  # noqa: E402

Atspi.set_timeout(10000, 15000)


def in_tree(node):
    """Whether `node` is reached from its application by walking down (parent and index agree)."""
    try:
        current = node
        for _ in range(200):
            if current.getRoleName() == "application":
                return True
            parent = current.parent
            if parent is None:
                return False
            index = current.getIndexInParent()
            if index < 0 or parent.getChildAtIndex(index) != current:
                return False
            current = parent
    except Exception:
        return False
    return False


def box_of(node):
    """The node's box in the window's coordinates: [x, y, width, height]; none when unknown."""
    try:
        extents = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    except Exception:
        return None
    return [extents.x, extents.y, extents.width, extents.height]


def object_path(node):
    """The node's object path on the bus (two nodes of one name differ there); empty when unknown."""
    try:
        return node.path
    except Exception:
        return ""


def describe(node, path, with_box=False):
    states = states_of(node)
    info = {
        "path": path,
        "role": node.getRoleName(),
        "name": node.name or "",
        "description": node.description or "",
        "states": states,
        "actions": actions_of(node),
        "value": value_of(node),
        "shown": "showing" in states and "visible" in states,
    }
    if with_box:
        info["box"] = box_of(node)
    return info


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == app_name:
            return app
    return None


def extents_of(node):
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except (NotImplementedError, Exception):
        return None
    return [box.x, box.y, box.width, box.height]


def walk(node, path, into, depth=0, extents=False):
    # A node that goes away while the walk reads it (a list's rows made again) is passed over with
    # what it holds: it is no longer in the tree.
    try:
        info = describe(node, path)
        if extents:
            info["extents"] = extents_of(node)
        count = node.childCount
    except Exception:
        return
    into.append((node, info))
    if depth > 60:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            walk(child, path + [i], into, depth + 1, extents)


def all_nodes(extents=False):
    app = application()
    if app is None:
        return []
    nodes = []
    walk(app, [], nodes, extents=extents)
    return nodes


def find(name, role=None, prefix=False):
    """The first shown node named `name` (starting with it, `prefix`; any name, None) with the
    role `role` when given; else the first such node not shown."""
    shown = None
    for node, info in all_nodes():
        if name is not None and (not info["name"].startswith(name) if prefix else info["name"] != name):
            continue
        if role and info["role"] != role:
            continue
        if info["shown"]:
            return node, info
        shown = shown or (node, info)
    return shown if shown else (None, None)


def drain():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def pump_until(check, ms):
    """Runs the main loop until check() gives a value, or ms pass; the value or None."""
    deadline = time.monotonic() + ms / 1000.0
    context = GLib.MainContext.default()
    while True:
        got = check()
        if got is not None:
            return got
        if time.monotonic() >= deadline:
            return None
        while context.pending():
            context.iteration(False)
        got = check()
        if got is not None:
            return got
        # Nothing pending: block briefly for the next event.
        GLib.usleep(20000)


def on_focus(event):
    # One entry per focus gained: the bridge sends "focus:" beside each of these.
    if not event.type.startswith("object:state-changed:focused") or not event.detail1:
        return
    source = event.source
    try:
        entry = describe(source, [], with_box=True)
    except Exception:
        entry = {"name": "", "role": "", "states": []}
    entry["event"] = event.type
    events_taken[0] += 1
    entry["seq"] = events_taken[0]
    entry["in_tree"] = in_tree(source)
    entry["object"] = object_path(source)
    focus_events.append(entry)
    focus_sources.append(source)
    del focus_sources[:-8]


def on_children(event):
    events_taken[0] += 1
    entry = {"event": event.type, "index": event.detail1, "seq": events_taken[0]}
    try:
        entry["source_role"] = event.source.getRoleName()
        entry["source_name"] = event.source.name or ""
    except Exception:
        entry["source_role"] = entry["source_name"] = ""
    try:
        child = event.any_data
        entry["child_name"] = (child.name or "") if child is not None else None
        entry["child_role"] = child.getRoleName() if child is not None else None
    except Exception:
        entry["child_name"] = entry["child_role"] = None
    children_events.append(entry)


slow_keys = {"on": False, "delay": 0.0, "heard": 0}


def on_key(event):
    slow_keys["heard"] += 1
    time.sleep(slow_keys["delay"])
    return False


def command(line):
    global app_name
    request = json.loads(line)
    op = request.get("op")
    if op == "tree":
        app_name = request.get("app", app_name)

        def ready():
            app = application()
            if app is None:
                return None
            for i in range(app.childCount):
                frame = app.getChildAtIndex(i)
                if frame is not None and frame.childCount > 0:
                    return True
            return None

        if pump_until(ready, request.get("ms", 30000)) is None:
            return {"timeout": True}
        return {"nodes": [info for _, info in all_nodes(request.get("extents", False))]}
    if op == "node":
        node, info = find(request.get("name"), request.get("role"), request.get("prefix", False))
        return {"node": info} if node is not None else {"missing": True}
    if op == "wait_node":
        state = request.get("state", "")
        present = request.get("present", True)

        def met():
            node, info = find(request.get("name"), request.get("role"), request.get("prefix", False))
            if node is None or not info["shown"]:
                return None
            if state and (state in info["states"]) != present:
                return None
            return info

        got = pump_until(met, request.get("ms", 10000))
        return {"node": got} if got is not None else {"timeout": True}
    if op == "wait_focused":
        want = request.get("box")

        def holds(box):
            if not want:
                return True
            if not box:
                return False
            cx, cy = box[0] + box[2] / 2.0, box[1] + box[3] / 2.0
            return want[0] <= cx <= want[0] + want[2] and want[1] <= cy <= want[1] + want[3]

        last = []
        walked = [0.0]

        # The nodes that told of focus are read first; the whole tree, which a loaded machine
        # walks slowly, once a second at most.
        def focused_there():
            drain()
            for node in reversed(focus_sources):
                try:
                    info = describe(node, [], with_box=True)
                except Exception:
                    continue
                if info["shown"] and "focused" in info["states"] and holds(info["box"]):
                    return info
            if time.monotonic() - walked[0] < 1.0:
                return None
            walked[0] = time.monotonic()
            last[:] = [dict(info, box=box_of(node)) for node, info in all_nodes()
                       if info["shown"] and "focused" in info["states"]]
            for info in last:
                if holds(info["box"]):
                    return info
            return None

        got = pump_until(focused_there, request.get("ms", 10000))
        return {"node": got} if got is not None else {"timeout": True, "focused": last}
    if op == "wait_one_focused":
        last = []

        def one_focused():
            drain()
            last[:] = [dict(info, box=box_of(node), object=object_path(node)) for node, info in all_nodes()
                       if info["shown"] and "focused" in info["states"]]
            return last[0] if len(last) == 1 else None

        got = pump_until(one_focused, request.get("ms", 10000))
        return {"node": got} if got is not None else {"timeout": True, "focused": last}
    if op == "action":
        node, info = find(request.get("name"), request.get("role"), request.get("prefix", False))
        if node is None:
            return {"missing": True}
        index = request.get("index", 0)
        action = node.queryAction()
        done = action.doAction(index)
        return {"done": bool(done), "actions": info["actions"]}
    if op == "set_value":
        node, info = find(request.get("name"), request.get("role"), request.get("prefix", False))
        if node is None:
            return {"missing": True}
        node.queryValue().currentValue = float(request["value"])
        return {"done": True, "value": value_of(node)}
    if op == "grab_focus":
        node, info = find(request.get("name"), request.get("role"), request.get("prefix", False))
        if node is None:
            return {"missing": True}
        return {"taken": bool(node.queryComponent().grabFocus()), "node": info}
    if op == "focused":
        drain()
        return {"nodes": [dict(info, box=box_of(node)) for node, info in all_nodes()
                          if info["shown"] and "focused" in info["states"]]}
    if op == "children_events":
        drain()
        taken = list(children_events)
        children_events.clear()
        return {"events": taken}
    if op == "slow_keys":
        delay = request.get("ms", 0) / 1000.0
        if slow_keys["on"]:
            pyatspi.Registry.deregisterKeystrokeListener(
                on_key, kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT))
            slow_keys["on"] = False
        slow_keys["delay"] = delay
        if delay > 0:
            pyatspi.Registry.registerKeystrokeListener(
                on_key, kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT), synchronous=True,
                preemptive=True)
            slow_keys["on"] = True
            # A call answered by the registry: the listener is on the bus before the answer.
            pyatspi.Registry.getDesktop(0).childCount
        return {"heard": slow_keys["heard"]}
    if op == "log":
        drain()
        sys.stderr.flush()
        written = os.fstat(2).st_size
        return {"log": os.pread(2, written, 0).decode("utf-8", errors="replace")}
    if op == "focus_events":
        drain()
        taken = list(focus_events)
        focus_events.clear()
        return {"events": taken}
    if op == "wait_focus":
        name = request.get("name", "")
        tree_only = request.get("in_tree", False)
        role = request.get("role", "")
        state = request.get("state", "")

        def arrived():
            for i, entry in enumerate(focus_events):
                if tree_only and not entry["in_tree"]:
                    continue
                if role and entry.get("role") != role:
                    continue
                if state and state not in entry.get("states", []):
                    continue
                if not name or entry["name"] == name:
                    passed[:] = focus_events[:i]
                    del focus_events[: i + 1]
                    return entry
            return None

        passed = []
        got = pump_until(arrived, request.get("ms", 10000))
        if got is None:
            return {"timeout": True, "seen": list(focus_events)}
        return {"event": got, "before": passed} if request.get("before", False) else {"event": got}
    return {"error": "unknown op " + str(op)}


def main():
    # The client library's warnings (a malformed signal it drops among them) go to a file of the
    # reader's own, which "log" answers with. The file has no name, so it goes with the reader
    # however the reader ends (the tests stop it with a signal, which runs no exit handler).
    with tempfile.TemporaryFile(prefix="bus-reader-") as log:
        os.dup2(log.fileno(), 2)
    # The client library gives up on a call the program has not answered within 800 ms, and a
    # node then reads unnamed or outside the tree; a busy machine takes longer than that.
    Atspi.set_timeout(30000, 60000)
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(on_children, "object:children-changed")
    pyatspi.Registry.registerEventListener(on_focus, "focus:")
    # A call answered by the registry: the registrations before it have reached the bus.
    pyatspi.Registry.getDesktop(0).childCount
    print(json.dumps({"ready": True}), flush=True)
    loop = GLib.MainLoop()
    pending = bytearray()

    # The main loop runs all the time, so events are taken as they come; commands arrive on
    # standard input through the same loop.
    def on_input(fd, condition):
        chunk = os.read(fd, 65536)
        if not chunk:
            loop.quit()
            return False
        pending.extend(chunk)
        while b"\n" in pending:
            end = pending.index(b"\n")
            line = pending[:end].decode("utf-8").strip()
            del pending[: end + 1]
            if not line:
                continue
            try:
                answer = command(line)
            except Exception as error:  # a node that went away mid-read, a bad request
                answer = {"error": type(error).__name__ + ": " + str(error)}
            print(json.dumps(answer, ensure_ascii=False), flush=True)
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_input)
    loop.run()


if __name__ == "__main__":
    main()
