# A screen reader's view of the launcher, through pyatspi on the session's accessibility bus: starts
# the launcher, prints what it finds (one line each), tries what the scenario names, and ends it.
# Arguments: the launcher, its event script FIFO ("-" for a launcher without a script, which only is
# looked at and then sent SIGTERM), the one org.a11y.Status switch to turn on (the other is turned off)
# or "off" for both; "later:" before the switch turns it on only once the launcher is up and heard the
# switches say no. A fourth argument names the scenario:
#   tree      (the default) click a button's action, follow Tab;
#   keys      a key listener keeps KP_Enter and lets Enter through;
#   keyboard  the window loses and gets the keyboard through the script ("keyboard out", "keyboard in");
#             with "later:", it has lost it before it registers;
#   x11focus  the same through the X server's focus: another window is opened, which the window
#             manager gives the keyboard, and then the launcher's is given it back with Xlib;
#   swayfocus on sway, which gives the launcher the keyboard at once: another client's new window
#             (weston-flower) takes it;
#   swayoutput on sway, the output's size changes (swaymsg output ... resolution 800x600): the frame's
#             extents before and after;
#   hung      a reader in another process listens for keys and answers none for 3 s: two Tabs still
#             move the focus twice at once (the first waits its 250 ms, the second skips the registry);
#   busback   the accessibility bus goes (its launcher and daemon are killed) and comes back: a new
#             client finds the launcher on the new bus;
#   paused    the registry is stopped (SIGSTOP) for 3 s while the launcher starts, then goes on; then
#             as tree.
import ctypes
import os
import signal
import subprocess
import sys
import tempfile
import time

from gi.repository import Gio, GLib

launcher, fifo, status = sys.argv[1:4]
scenario = sys.argv[4] if len(sys.argv) > 4 else "tree"

# The switches are kept in the user's settings, which every session of the same home shares: the
# services this session bus starts keep theirs in this run's own folder, so that a test running at the
# same time cannot turn them off under a bus that comes back. Set before anything starts a service.
settings = tempfile.TemporaryDirectory(prefix="settings-", dir=os.environ.get("XDG_RUNTIME_DIR"))
session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
session.call_sync(
    "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "UpdateActivationEnvironment",
    GLib.Variant("(a{ss})", ({"XDG_CONFIG_HOME": settings.name},)), None, Gio.DBusCallFlags.NONE, 5000, None)

import pyatspi  # noqa: E402  (after the settings: it may start the accessibility bus)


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



def call(name, path, interface, method, arguments, bus=session):
    return bus.call_sync(name, path, interface, method, arguments, None, Gio.DBusCallFlags.NONE, 5000, None)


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


def registry_pid():
    """The registry's process, started first if it is not running yet."""
    pyatspi.Registry.getDesktop(0).childCount
    address = call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    return call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID", GLib.Variant("(s)", ("org.a11y.atspi.Registry",)), bus).unpack()[0]


def states(frame):
    """The frame's active state and the names of the focused buttons."""
    return (frame.getState().contains(pyatspi.STATE_ACTIVE),
            [b.name for b in frame if b.getState().contains(pyatspi.STATE_FOCUSED)])


class Events:
    """The window and focus events, in order, as "KIND SOURCE DETAIL1"."""

    kinds = ("window:activate", "window:deactivate", "object:state-changed:active", "object:state-changed:focused",
             "object:state-changed:pressed")

    def __init__(self):
        self.seen = []
        for kind in self.kinds:
            pyatspi.Registry.registerEventListener(self.on_event, kind)

    def on_event(self, event):
        self.seen.append("%s %s %d" % (event.type, event.source.name, event.detail1))

    def take(self, count, seconds=10):
        pump(seconds, lambda: len(self.seen) >= count)
        # Anything more that is on its way.
        pump(0.3, lambda: False)
        taken, self.seen = self.seen, []
        return taken


class Xlib:
    """The X server's input focus, through libX11 itself."""

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.display = ctypes.c_void_p(self.x.XOpenDisplay(None))

    def focus(self):
        window = ctypes.c_ulong(0)
        revert = ctypes.c_int(0)
        self.x.XGetInputFocus(self.display, ctypes.byref(window), ctypes.byref(revert))
        return window.value

    def open_window(self):
        """A window of another client's, mapped: the window manager gives it the keyboard."""
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XCreateSimpleWindow.restype = ctypes.c_ulong
        root = self.x.XDefaultRootWindow(self.display)
        window = self.x.XCreateSimpleWindow(self.display, ctypes.c_ulong(root), 0, 0, 200, 100, 0, ctypes.c_ulong(0),
                                            ctypes.c_ulong(0))
        self.x.XMapWindow(self.display, ctypes.c_ulong(window))
        self.x.XSync(self.display, 0)

    def set_focus(self, window):
        # RevertToParent, CurrentTime.
        self.x.XSetInputFocus(self.display, ctypes.c_ulong(window), 2, ctypes.c_ulong(0))
        self.x.XSync(self.display, 0)


later = status.startswith("later:")
status = status.removeprefix("later:")
set_switches("" if later else status)
paused = None
if scenario == "paused":
    paused = registry_pid()
    os.kill(paused, signal.SIGSTOP)
program = subprocess.Popen([launcher])
script = open(fifo, "w") if fifo != "-" else None


def send(line):
    script.write(line + "\n")
    script.flush()


if paused is not None:
    time.sleep(3)
    os.kill(paused, signal.SIGCONT)
if later:
    if scenario == "keyboard":
        # Played before the switches turn on: the script's descriptor is heard first.
        send("keyboard out")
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
        button_states = button.getState()
        report("button", repr(button.name), button.getRole() == pyatspi.ROLE_PUSH_BUTTON,
               button.getIndexInParent(), button.parent == frame, box.x, box.y, box.width, box.height,
               inside.x, inside.y, button_states.contains(pyatspi.STATE_SHOWING),
               button_states.contains(pyatspi.STATE_FOCUSABLE), button_states.contains(pyatspi.STATE_FOCUSED))

if app is not None and script is not None and scenario in ("tree", "paused"):
    action = frame[1].queryAction()
    report("action", action.nActions, action.getName(0), repr(action.getDescription(0)), action.doAction(0))

    focus_events = []

    def on_focus(event):
        if event.detail1 == 1:
            focus_events.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    # The bus takes a connection's messages in order: once a call after the listener's match rule is
    # answered, the rule holds.
    frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    send("key Tab")
    pump(10, lambda: len(focus_events) > 0)
    report("focus event", focus_events[:1])
    report("focused", [b.name for b in frame if b.getState().contains(pyatspi.STATE_FOCUSED)])

if app is not None and script is not None and scenario == "keys":
    keys = []

    def on_key(event):
        keys.append("%s %s" % (event.event_string, "pressed" if event.type == pyatspi.KEY_PRESSED_EVENT else
                               "released"))
        return event.event_string == "KP_Enter"

    pyatspi.Registry.registerKeystrokeListener(on_key, kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
                                               mask=pyatspi.allModifiers(), synchronous=True, preemptive=True)
    # The launcher hears the listener come before it answers this.
    frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    send("key KP_Enter")
    send("key Enter")
    pump(10, lambda: len(keys) >= 4)
    report("keys", keys)

if app is not None and script is not None and scenario == "keyboard":
    events = Events()
    frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    report("registered", states(frame), events.take(0, 0.2))
    for line in ("keyboard in", "keyboard out", "keyboard in"):
        send(line)
        report(line, events.take(3), states(frame))
    send("press %d %d" % (box.x + 5, box.y + 5))
    report("press", events.take(1))
    send("release %d %d" % (box.x + 5, box.y + 5))
    report("release", events.take(1))

if app is not None and scenario == "x11focus":
    events = Events()
    frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pump(10, lambda: states(frame)[0])
    report("started", states(frame))
    xlib = Xlib()
    window = xlib.focus()
    xlib.open_window()
    report("focus away", events.take(3), states(frame))
    xlib.set_focus(window)
    report("focus back", events.take(3), states(frame))

if app is not None and scenario == "swayfocus":
    events = Events()
    frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pump(10, lambda: states(frame)[0])
    report("started", states(frame))
    # Away from the launcher, where the new window comes: sway's focus follows the pointer.
    subprocess.run(["swaymsg", "seat", "-", "cursor set 10 700"], check=True, stdout=subprocess.DEVNULL)
    other = subprocess.Popen(["weston-flower"])
    report("other window", events.take(3), states(frame))
    other.kill()

if app is not None and scenario == "swayoutput":
    def extents():
        box = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        first = frame[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return "%d %d %d %d button %d %d" % (box.x, box.y, box.width, box.height, first.x, first.y)

    report("before", extents())
    subprocess.run(["swaymsg", "output", "HEADLESS-1", "resolution", "800x600"], check=True, stdout=subprocess.DEVNULL)
    before = extents()
    pump(5, lambda: extents() != before)
    report("after", extents())

HUNG_READER = """
import pyatspi, time
from gi.repository import GLib
def hang(event):
    time.sleep(3)
    return True
pyatspi.Registry.registerKeystrokeListener(hang, kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
                                           mask=pyatspi.allModifiers(), synchronous=True, preemptive=True)
context = GLib.MainContext.default()
while True:
    if not context.iteration(False):
        time.sleep(0.01)
"""


def key_listeners():
    address = call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    return len(call("org.a11y.atspi.Registry", "/org/a11y/atspi/registry/deviceeventcontroller",
                    "org.a11y.atspi.DeviceEventController", "GetKeystrokeListeners", None, bus).unpack()[0])


if app is not None and script is not None and scenario == "hung":
    reader = subprocess.Popen([sys.executable, "-c", HUNG_READER])
    pump(10, lambda: key_listeners() > 0)
    focus_events = []

    def on_focus(event):
        if event.detail1 == 1:
            focus_events.append((event.source.name, time.monotonic()))

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    # The launcher hears the listener come before it answers this.
    frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    start = time.monotonic()
    send("key Tab")
    send("key Tab")
    pump(10, lambda: len(focus_events) >= 2)
    report("focus events", [name for name, _ in focus_events])
    if len(focus_events) >= 2:
        first, second = focus_events[0][1] - start, focus_events[1][1] - start
        report("the first waited", first >= 0.2, "the second did not", second - first < 0.2, "within a second",
               second < 1.0)
    reader.kill()

FIND_LAUNCHER = """
import sys, time
import pyatspi
from gi.repository import GLib
context = GLib.MainContext.default()
end = time.monotonic() + 10
while time.monotonic() < end:
    if any(app is not None and app.name == "LAUNCHER.EX2" for app in pyatspi.Registry.getDesktop(0)):
        print("found on the new bus", flush=True)
        sys.exit(0)
    if not context.iteration(False):
        time.sleep(0.05)
print("not found on the new bus", flush=True)
"""

if app is not None and scenario == "busback":
    bus = ("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus")
    owner = call(*bus[:2], bus[2], "GetConnectionUnixProcessID", GLib.Variant("(s)", ("org.a11y.Bus",))).unpack()[0]
    # The bus launcher and the daemon it started.
    children = subprocess.run(["pgrep", "-P", str(owner)], capture_output=True, text=True).stdout.split()
    for pid in [owner] + [int(child) for child in children]:
        os.kill(pid, signal.SIGKILL)
    time.sleep(0.5)
    # Asked for its address, the session bus starts the accessibility bus again.
    call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None)
    report(subprocess.run([sys.executable, "-c", FIND_LAUNCHER], capture_output=True, text=True).stdout.strip())

# The end of the script ends the launcher.
if script is not None:
    if scenario in ("tree", "paused"):
        send("click CLOCK.ELF")
    script.close()
else:
    program.terminate()
report("launcher status", program.wait(timeout=20))
