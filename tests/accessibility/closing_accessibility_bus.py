# A session whose org.a11y.Status says yes and whose accessibility bus takes the greeting and then closes:
# runs the launcher given on it and prints its status, standard output and standard error.
# Arguments: the launcher, the socket path for the accessibility bus.
import os
import socket
import subprocess
import sys
import threading

from gi.repository import Gio, GLib

launcher, path = sys.argv[1:3]

INTERFACES = Gio.DBusNodeInfo.new_for_xml("""<node>
<interface name="org.a11y.Bus"><method name="GetAddress"><arg type="s" direction="out"/></method></interface>
<interface name="org.a11y.Status">
  <property name="IsEnabled" type="b" access="read"/><property name="ScreenReaderEnabled" type="b" access="read"/>
</interface></node>""").interfaces


def closing_bus(listener):
    """Says OK to every authentication, agrees to descriptors, and closes once the client begins."""
    while True:
        client, _ = listener.accept()
        with client:
            seen = b""
            while b"BEGIN" not in seen:
                data = client.recv(256)
                if not data:
                    break
                seen += data
                if seen.startswith(b"\0AUTH") and b"\r\n" in seen and b"OK" not in seen:
                    client.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
                    seen += b"OK"
                if b"NEGOTIATE_UNIX_FD" in data:
                    client.sendall(b"AGREE_UNIX_FD\r\n")


listener = socket.socket(socket.AF_UNIX)
listener.bind(path)
listener.listen(4)
threading.Thread(target=closing_bus, args=(listener,), daemon=True).start()

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
for interface in INTERFACES:
    bus.register_object("/org/a11y/bus", interface,
                        lambda *call: call[-1].return_value(GLib.Variant("(s)", ("unix:path=" + path,))),
                        lambda *get: GLib.Variant("b", True), None)
loop = GLib.MainLoop()


def start():
    program = subprocess.Popen([launcher], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def ended():
        if program.poll() is None:
            return True
        out, err = program.communicate()
        print(f"status {program.returncode}\n{out}{err}", end="", flush=True)
        loop.quit()
        return False

    GLib.timeout_add(20, ended)
    return False


Gio.bus_own_name_on_connection(bus, "org.a11y.Bus", 0, lambda *acquired: GLib.idle_add(start), None)
loop.run()
