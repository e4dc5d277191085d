# A screen reader's view of the launcher, through pyatspi on the session's accessibility bus: starts
# the launcher, prints what it finds (one line each), clicks, moves the focus with Tab, and ends it.
# Arguments: the launcher, its event script FIFO ("-" for a launcher without a script, which only is
# looked at and then sent SIGTERM), the one org.a11y.Status switch to turn on (the other is turned off)
# or "off" for both; "later:" before the switch turns it on only once the launcher is up and heard the
# switches say no.
import subprocess
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

launcher, fifo, status = sys.argv[1:4]


def report(*words):
    print(*words, flush=True)


def pump(seconds, done):
    """Runs the main context until done() or the time is up."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while not done() and time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.02)
    return done()


def find_application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "LAUNCHER.EX2":
            return app
    return None


session = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(name, path, interface, method, arguments):
    return session.call_sync(name, path, interface, method, arguments, None, Gio.DBusCallFlags.NONE, 5000, None)


def set_switches(on):
    for switch in ("IsEnabled", "ScreenReaderEnabled"):
        call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
             GLib.Variant("(ssv)", ("org.a11y.Status", switch, GLib.Variant("b", switch == on))))


def listens(pid):
    """Whether the process holds a session-bus connection with a match rule."""
    bus = ("org.freedesktop.DBus", "/org/freedesktop/DBus")
    for name in call(*bus, "org.freedesktop.DBus", "ListNames", None).unpack()[0]:
        try:
            if (name.startswith(":") and
                    call(*bus, "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                         GLib.Variant("(s)", (name,))).unpack()[0] == pid and
                    call(*bus, "org.freedesktop.DBus.Debug.Stats", "GetConnectionStats",
                         GLib.Variant("(s)", (name,))).unpack()[0].get("MatchRules", 0) > 0):
                return True
        except GLib.Error:
            pass
    return False


later = status.startswith("later:")
status = status.removeprefix("later:")
set_switches("" if later else status)
program = subprocess.Popen([launcher])
script = open(fifo, "w") if fifo != "-" else None
if later:
    report("listens", pump(10, lambda: listens(program.pid)))
    report("found before", pump(0.5, lambda: find_application() is not None))
    set_switches(status)

# The desktop learns of new applications from the registry's events, which the main context delivers.
found = []
pump(10 if status != "off" else 2, lambda: found.append(find_application()) or found[-1] is not None)
app = found[-1]

if app is None:
    report("no application")
else:
    report("application", app.name, app.getRole() == pyatspi.ROLE_APPLICATION, app.childCount)
    frame = app[0]
    box = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    report("frame", repr(frame.name), frame.getRole() == pyatspi.ROLE_FRAME, frame.getIndexInParent(),
           frame.parent == app, box.x, box.y, box.width, box.height)
    for button in frame:
        box = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        inside = button.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        states = button.getState()
        report("button", repr(button.name), button.getRole() == pyatspi.ROLE_PUSH_BUTTON,
               button.getIndexInParent(), button.parent == frame, box.x, box.y, box.width, box.height,
               inside.x, inside.y, states.contains(pyatspi.STATE_SHOWING), states.contains(pyatspi.STATE_FOCUSABLE),
               states.contains(pyatspi.STATE_FOCUSED))

if app is not None and script is not None:
    action = frame[1].queryAction()
    report("action", action.nActions, action.getName(0), action.doAction(0))

    focus_events = []

    def on_focus(event):
        if event.detail1 == 1:
            focus_events.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    # The bus takes a connection's messages in order: once a call after the listener's match rule is
    # answered, the rule holds.
    frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    script.write("key Tab\n")
    script.flush()
    pump(10, lambda: len(focus_events) > 0)
    report("focus event", focus_events[:1])
    report("focused", [b.name for b in frame if b.getState().contains(pyatspi.STATE_FOCUSED)])

# The end of the script ends the launcher.
if script is not None:
    script.write("click CLOCK.ELF\n")
    script.close()
else:
    program.terminate()
report("launcher status", program.wait(timeout=20))
