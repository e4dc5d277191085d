// Follows Xft.dpi in the root's resources and Xft/DPI of an XSETTINGS manager, as GTK and Qt do.
#include "hosted/x11/X11Settings.h"

#include <string>

#include "hosted/x11/X11Scale.h"
#include "hosted/x11/X11XSettings.h"

namespace kivo {
namespace {

// Far more than any desktop's resources or settings.
constexpr long kLongestProperty = 1L << 22;

// The bytes of `property` on `window`, of any type; empty when it is not set.
std::string ReadProperty(::Display* display, ::Window window, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    if (XGetWindowProperty(display, window, property, 0, kLongestProperty, False, AnyPropertyType, &type, &format, &count, &left,
                           &data) == Success && data != nullptr) {
        if (format == 8) {
            bytes.assign(reinterpret_cast<const char*>(data), count);
        }
        XFree(data);
    }
    return bytes;
}

void ReadSettingsScale(X11Connection& connection)
{
    X11SettingsWatch& watch = connection.settings;
    watch.settingsScale = 0;
    if (watch.owner == 0) {
        return;
    }
    std::string bytes = ReadProperty(connection.display, watch.owner, watch.settings);
    int32_t dpi = 0;
    if (ReadXSettingsInteger(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "Xft/DPI", dpi)) {
        watch.settingsScale = ScaleForSettingsDpi(dpi);
    }
}

void WatchOwner(X11Connection& connection, ::Window owner)
{
    connection.settings.owner = owner;
    if (owner != 0) {
        // Its settings changing, and its end.
        XSelectInput(connection.display, owner, PropertyChangeMask | StructureNotifyMask);
    }
    ReadSettingsScale(connection);
}

// Takes the scale the two sources now ask for; true when it is another.
bool Settle(X11Connection& connection)
{
    const X11SettingsWatch& watch = connection.settings;
    int32_t scale = watch.settingsScale != 0 ? watch.settingsScale : watch.resourceScale;
    bool changed = scale != connection.scale;
    connection.scale = scale;
    return changed;
}

} // namespace

void WatchScaleSettings(X11Connection& connection)
{
    connection.settings.resourceScale = ResourceScale(connection.display);
    connection.scale = connection.settings.resourceScale;
    // A manager that starts says so to the root's structure listeners.
    XSelectInput(connection.display, connection.root, PropertyChangeMask | StructureNotifyMask);
}

bool FindSettingsManager(X11Connection& connection)
{
    X11SettingsWatch& watch = connection.settings;
    watch.lookedFor = true;
    std::string selection = "_XSETTINGS_S" + std::to_string(connection.screen);
    char settingsName[] = "_XSETTINGS_SETTINGS";
    char managerName[] = "MANAGER";
    char* names[] = {selection.data(), settingsName, managerName};
    Atom atoms[3] = {};
    if (XInternAtoms(connection.display, names, 3, False, atoms) == 0) {
        return false;
    }
    watch.selection = atoms[0];
    watch.settings = atoms[1];
    watch.manager = atoms[2];
    WatchOwner(connection, XGetSelectionOwner(connection.display, watch.selection));
    return Settle(connection);
}

bool TakeSettingsChange(X11Connection& connection, const XEvent& event, bool& rescaled)
{
    X11SettingsWatch& watch = connection.settings;
    ::Window root = connection.root;
    if (event.type == PropertyNotify && event.xproperty.window == root && event.xproperty.atom == XA_RESOURCE_MANAGER) {
        // Xlib keeps the text it read while connecting: the new one is read here.
        std::string resources = ReadProperty(connection.display, root, XA_RESOURCE_MANAGER);
        watch.resourceScale = ScaleFromResources(resources.empty() ? nullptr : resources.c_str());
    } else if (event.type == PropertyNotify && watch.owner != 0 && event.xproperty.window == watch.owner &&
               event.xproperty.atom == watch.settings) {
        ReadSettingsScale(connection);
    } else if (event.type == DestroyNotify && watch.owner != 0 && event.xdestroywindow.window == watch.owner) {
        WatchOwner(connection, 0);
    } else if (event.type == ClientMessage && event.xclient.window == root && watch.manager != 0 &&
               event.xclient.message_type == watch.manager && event.xclient.format == 32 &&
               static_cast<Atom>(event.xclient.data.l[1]) == watch.selection) {
        WatchOwner(connection, static_cast<::Window>(event.xclient.data.l[2]));
    } else {
        return false;
    }
    rescaled = Settle(connection);
    return true;
}

} // namespace kivo
