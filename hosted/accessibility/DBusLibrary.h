// libdbus-1, opened only when a window is shown on a session that has a bus: a program that never
// meets a screen reader never maps it.
#pragma once

#include <dbus/dbus.h>

namespace kivo {

// Lists the libdbus functions the accessibility code calls, and turns the list into a table of
// typed pointers to them. The list is a macro that applies another macro to each name: here that
// declares a pointer, and in LoadDBusLibrary's source the same list is walked again while binding
// the pointers to the opened library. The first call of LoadDBusLibrary does this work; later
// calls get the same table or the same null. Code that talks to the bus takes the table by
// reference and calls through it, so none of it needs libdbus at link time.
#define KIVO_DBUS_FUNCTIONS(X)                                                                                  \
    X(dbus_error_init)                                                                                          \
    X(dbus_error_free)                                                                                          \
    X(dbus_connection_open_private)                                                                             \
    X(dbus_connection_close)                                                                                    \
    X(dbus_connection_unref)                                                                                    \
    X(dbus_connection_set_exit_on_disconnect)                                                                   \
    X(dbus_connection_get_is_connected)                                                                         \
    X(dbus_connection_get_unix_fd)                                                                              \
    X(dbus_connection_send)                                                                                     \
    X(dbus_connection_flush)                                                                                    \
    X(dbus_connection_read_write)                                                                               \
    X(dbus_connection_pop_message)                                                                              \
    X(dbus_connection_get_dispatch_status)                                                                      \
    X(dbus_connection_get_outgoing_size)                                                                        \
    X(dbus_bus_set_unique_name)                                                                                 \
    X(dbus_message_new_method_call)                                                                             \
    X(dbus_message_new_method_return)                                                                           \
    X(dbus_message_new_error)                                                                                   \
    X(dbus_message_new_signal)                                                                                  \
    X(dbus_message_unref)                                                                                       \
    X(dbus_message_get_type)                                                                                    \
    X(dbus_message_get_no_reply)                                                                                \
    X(dbus_message_set_no_reply)                                                                                \
    X(dbus_message_get_reply_serial)                                                                            \
    X(dbus_message_get_path)                                                                                    \
    X(dbus_message_get_interface)                                                                               \
    X(dbus_message_get_member)                                                                                  \
    X(dbus_message_iter_init)                                                                                   \
    X(dbus_message_iter_init_append)                                                                            \
    X(dbus_message_iter_append_basic)                                                                           \
    X(dbus_message_iter_open_container)                                                                         \
    X(dbus_message_iter_close_container)                                                                        \
    X(dbus_message_iter_abandon_container_if_open)                                                              \
    X(dbus_message_iter_get_arg_type)                                                                           \
    X(dbus_message_iter_get_basic)                                                                              \
    X(dbus_message_iter_next)                                                                                   \
    X(dbus_message_iter_recurse)                                                                                \
    X(dbus_message_demarshal)                                                                                   \
    X(dbus_validate_utf8)

// Each pointer has the name of its function, so that a call reads as in plain libdbus:
// dbus.dbus_message_unref(message). The pointers are null until Load has run, and the table is
// given out only when Load returned true; this is why the readers and writers that hold it call
// through it without testing a pointer first.
struct DBusLibrary {
// The type is taken from the function's declaration in the header, so a pointer cannot differ from
// it in arguments or result. decltype does not evaluate its operand, so naming the function here
// asks nothing of the linker. The leading :: picks the global function, as the member being
// declared has the same name.
#define KIVO_DBUS_MEMBER(name) decltype(&::name) name = nullptr;
    // A name added to the list gets its member and its binding together, and a call to a function
    // not in the list does not compile. Each added name is also one more condition for loading:
    // where the installed library lacks it, LoadDBusLibrary gives null and the whole table is
    // withheld, not just that function.
    KIVO_DBUS_FUNCTIONS(KIVO_DBUS_MEMBER)
#undef KIVO_DBUS_MEMBER
};

// Opened on the first call and kept; null when the library or one of its functions is missing.
const DBusLibrary* LoadDBusLibrary();

} // namespace kivo
