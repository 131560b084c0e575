#!/usr/bin/python3
"""Looks at the running window program the way a screen reader does.

Started by scripts/a11y-check inside a D-Bus session with an X server: starts
the program, waits until its main window is on the AT-SPI desktop and its first
initialisation has ended, then shows every page through the navigation bar (and
every tab of a page) by the buttons' own actions, as assistive technology
would press them, and lists each control a user can act on that is shown
without a name. It then opens the information window and the report's preview
from the tool bar and looks at them too. On the Start page it toggles the
"Demo-Mode" box by its own action, as a screen reader does, and checks that
the program took each change (the box's state and the line in its log file).

Exit status: 0 when every control has a name and the box's changes were
taken, 1 when one has no name or a change was not taken, 2 when the
program could not be looked at (it did not start, its window never came, the
AT-SPI bus did not answer).
"""

import argparse
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

TITLE = "OBD-II Torqlyn"

# The roles of what a user can act on.
ACTIONABLE = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_PUSH_BUTTON_MENU,
    pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_TABLE,
    pyatspi.ROLE_TREE_TABLE,
    pyatspi.ROLE_TREE,
    pyatspi.ROLE_LIST,
    pyatspi.ROLE_LIST_BOX,
    pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_DIAL,
    pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_CHECK_MENU_ITEM,
    pyatspi.ROLE_RADIO_MENU_ITEM,
}

# Their rows and cells are the content, not controls of their own; walking
# thousands of them over the bus would only take time.
CONTAINERS_OF_ITEMS = {
    pyatspi.ROLE_TABLE,
    pyatspi.ROLE_TREE_TABLE,
    pyatspi.ROLE_TREE,
    pyatspi.ROLE_LIST,
    pyatspi.ROLE_LIST_BOX,
}

# The navigation bar: a group's header opens it, then its buttons show their
# page, whose caption then stands above it. A name the English window shows
# otherwise stands beside the German one, so that the check runs in either.
NAVIGATION = [
    ("OBD-II", ["Start", "DTCs", "Sensor Data", "Freeze Frames", "O2 Sensors", "Terminal"]),
    ("Options", ["General", "Customer", "Vehicle", ("DTC's", "DTCs")]),
]


# Where the findings go: standard output, or the descriptor --report-fd names
# when the session's own chatter fills standard output.
OUT = sys.stdout


def report(line, prefix="a11y-check: "):
    print(prefix + line, file=OUT, flush=True)


class NotReady(Exception):
    """What was waited for did not come within the time-out."""


def wait_for(what, condition, timeout):
    """Polls condition until it gives something; bus errors of a program
    that is busy count as not yet."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            found = condition()
            if found:
                return found
        except GLib.GError:
            pass
        if time.monotonic() > deadline:
            raise NotReady(f"no {what} within {timeout:g} s")
        time.sleep(0.05)


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def current(tab):
    # Qt marks the current tab of a row as the focused one.
    state = tab.getState()
    return state.contains(pyatspi.STATE_SELECTED) or state.contains(pyatspi.STATE_FOCUSED)


def children(acc):
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield child


def walk_showing(acc):
    """Every shown part under acc, acc first."""
    if not showing(acc):
        return
    yield acc
    if acc.getRole() in CONTAINERS_OF_ITEMS:
        return
    for child in children(acc):
        yield from walk_showing(child)


def describe(acc):
    """The chain of roles and names from the window down, and where it is."""
    parts = []
    node = acc
    while node is not None and node.getRole() != pyatspi.ROLE_APPLICATION:
        label = node.getRoleName()
        if node.name:
            label += f" '{node.name}'"
        else:
            parent = node.parent
            if parent is not None:
                label += f"[{node.getIndexInParent()}]"
        parts.append(label)
        node = node.parent
    place = ""
    try:
        box = acc.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        place = f" at {box.x},{box.y} {box.width}x{box.height}"
    except (NotImplementedError, GLib.GError):
        pass
    return " > ".join(reversed(parts)) + place


def controls(root):
    """The shown controls under root."""
    return [acc for acc in walk_showing(root) if acc.getRole() in ACTIONABLE]


def do_action(acc, wanted):
    """Does the control's action of that name; False when it has none."""
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() == wanted:
            try:
                action.doAction(i)
            except GLib.GError:
                pass
            return True
    return False


def logged_since(log_file, start):
    """The lines the program's log file gained after start bytes."""
    try:
        with open(log_file, "rb") as f:
            f.seek(start)
            return f.read().decode("cp1252", "replace").splitlines()
    except FileNotFoundError:
        return []


def log_size(log_file):
    try:
        return os.path.getsize(log_file)
    except FileNotFoundError:
        return 0


def press(acc):
    """Does the control's press (or a tab's select) action. A press that opens
    a modal window may answer only once it closes; the caller waits for what
    the press brings about instead of for the answer."""
    action = acc.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    index = next((i for i, n in enumerate(names) if n.lower() in ("press", "click", "activate")), 0)
    try:
        action.doAction(index)
    except GLib.GError:
        pass


def find(root, role, name, exact=False):
    for acc in walk_showing(root):
        if acc.getRole() == role and (acc.name if exact else acc.name.strip()) == name:
            return acc
    return None


def application_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app.get_process_id() == pid:
            return app
    return None


def window_of(app, name):
    # The main window is a plain widget, a "filler" to AT-SPI; the others are dialogs.
    for win in children(app):
        if win.name == name and showing(win):
            return win
    return None


def initialisation_ended(frame):
    # The status bar names the interface once the first run has ended.
    for acc in walk_showing(frame):
        if acc.getRole() == pyatspi.ROLE_LABEL and acc.name.startswith("Interface"):
            return True
        if acc.getRole() == pyatspi.ROLE_LABEL and acc.name == "Initializing...":
            return False
    return False


class Check:
    def __init__(self, timeout, log_file):
        self.timeout = timeout
        self.log_file = log_file
        self.faults = {}
        self.not_taken = []

    def demo_mode(self, frame):
        """Toggles the Demo-Mode box on and off again by its toggle action."""
        box = wait_for("check box 'Demo-Mode'", lambda: find(frame, pyatspi.ROLE_CHECK_BOX, "Demo-Mode"),
                       self.timeout)
        for checked, line in ((True, " - Demo-Mode ON"), (False, " - Demo-Mode OFF")):
            start = log_size(self.log_file)
            if not do_action(box, "toggle"):
                self.not_taken.append("the Demo-Mode box has no toggle action")
                return
            try:
                wait_for(f"Demo-Mode box {'ticked' if checked else 'unticked'}",
                         lambda: box.getState().contains(pyatspi.STATE_CHECKED) == checked, self.timeout)
                wait_for(f"log line '{line}'",
                         lambda: any(l.endswith(line) for l in logged_since(self.log_file, start)),
                         self.timeout)
            except NotReady as e:
                self.not_taken.append(f"Demo-Mode box toggled: {e}")
                return
            report(f"Demo-Mode box toggled: '{line.strip()}' logged")

    def note(self, where, root):
        shown = controls(root)
        report(f"{where}: {len(shown)} controls")
        for acc in shown:
            if not acc.name.strip():
                self.faults.setdefault(describe(acc), where)

    def over_tabs(self, where, frame):
        """The window as shown, then once for every other tab of a shown tab row."""
        self.note(where, frame)
        tabs = [acc for acc in walk_showing(frame) if acc.getRole() == pyatspi.ROLE_PAGE_TAB]
        for tab in tabs:
            if current(tab):
                continue
            press(tab)
            wait_for(f"tab '{tab.name}'", lambda: current(tab), self.timeout)
            self.note(f"{where}, tab '{tab.name}'", frame)

    def pages(self, frame):
        for header, pages in NAVIGATION:
            press(wait_for(f"navigation header '{header}'",
                           lambda: find(frame, pyatspi.ROLE_PUSH_BUTTON, header), self.timeout))
            for names in pages:
                names = names if isinstance(names, tuple) else (names,)
                button = wait_for(f"navigation button '{names[0]}'",
                                  lambda: next(filter(None, (find(frame, pyatspi.ROLE_PUSH_BUTTON, n)
                                                             for n in names)), None),
                                  self.timeout)
                page = button.name.strip()
                press(button)
                # The caption strip over the page, as it stands, names it.
                wait_for(f"caption of page '{page}'",
                         lambda: find(frame, pyatspi.ROLE_LABEL, "  " + page, exact=True), self.timeout)
                self.over_tabs(f"page '{page}'", frame)

    def secondary(self, app, frame, button_name, window_name, close_button):
        """Opens a window by a tool bar button, looks at it and closes it by
        its button."""
        press(wait_for(f"tool bar button '{button_name}'",
                       lambda: find(frame, pyatspi.ROLE_PUSH_BUTTON, button_name), self.timeout))
        window = wait_for(f"window '{window_name}'", lambda: window_of(app, window_name), self.timeout)
        self.note(f"window '{window_name}'", window)
        press(wait_for(f"button '{close_button}' of window '{window_name}'",
                       lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, close_button), self.timeout))
        wait_for(f"window '{window_name}' to close", lambda: window_of(app, window_name) is None,
                 self.timeout)


def run(args):
    env = dict(os.environ)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env["QT_ACCESSIBILITY"] = "1"
    env["QT_QPA_PLATFORM"] = "xcb"
    # Asking for the desktop starts the AT-SPI bus, so the program finds it
    # there from its start.
    pyatspi.Registry.getDesktop(0)
    program = subprocess.Popen([args.program] + args.program_args, env=env)
    try:
        check = Check(args.timeout, args.log_file)
        def started():
            # A program that ended at start-up will never come.
            if program.poll() is not None:
                raise NotReady(f"the program ended at start-up with status {program.returncode}")
            return application_of(program.pid)

        app = wait_for("program on the AT-SPI desktop", started, args.timeout)
        frame = wait_for(f"window '{TITLE}'", lambda: window_of(app, TITLE), args.timeout)
        wait_for("end of the first initialisation", lambda: initialisation_ended(frame), args.timeout)
        if args.log_file:
            check.demo_mode(frame)
        check.pages(frame)
        check.secondary(app, frame, "Info", "Info", "OK")
        check.secondary(app, frame, "Print", "Print Preview", "Close")
    except NotReady as e:
        report(str(e))
        return 2
    except GLib.GError as e:
        report(f"the program did not answer over AT-SPI: {e.message}")
        return 2
    finally:
        program.terminate()
        try:
            program.wait(args.timeout)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
    for fault in check.not_taken:
        report(fault)
    if check.faults:
        report(f"{len(check.faults)} control(s) without a name:")
        for fault, where in sorted(check.faults.items(), key=lambda f: (f[1], f[0])):
            report(f"  {where}: {fault}", prefix="")
        return 1
    report("every control shown has a name")
    return 1 if check.not_taken else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--timeout", type=float, default=60,
                        help="seconds to wait for each thing the check waits for")
    parser.add_argument("--report-fd", type=int,
                        help="write the findings to this open descriptor instead of standard output")
    parser.add_argument("--log-file",
                        help="the program's log file: toggle the Demo-Mode box and look for its lines there")
    parser.add_argument("program")
    parser.add_argument("program_args", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if args.report_fd is not None:
        global OUT
        OUT = os.fdopen(args.report_fd, "w")
    sys.exit(run(args))


if __name__ == "__main__":
    main()
