// A test's own connection to the X server: finds windows, reads their properties, moves and clicks
// the pointer, types keys and asks windows to close, as a user or a window manager would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Xlib's connection type, named without its headers.
struct _XDisplay;

namespace kivo::test {

struct WindowBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class XClient {
public:
    explicit XClient(const std::string& displayName);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool Connected() const { return display_ != nullptr; }
    // False when the server lacks the XTest extension that Click and PressKey need.
    bool CanFakeInput() const { return hasTest_; }
    int ScreenWidth() const;
    int ScreenHeight() const;

    // Windows that are mapped and whose WM_NAME is `name`, at the top or inside a window manager's frames.
    std::vector<unsigned long> MappedWindowsNamed(const std::string& name);
    // The first such window within timeoutMs, or 0.
    unsigned long WaitForWindow(const std::string& name, int timeoutMs);
    // True once no mapped window is named `name`, within timeoutMs.
    bool WaitForNoWindow(const std::string& name, int timeoutMs);

    // Waits at most timeoutMs until a window manager runs and maps the windows asked to be mapped:
    // some lose the requests that come while they start. True when one does.
    bool WaitForWindowManager(int timeoutMs);

    // Position on the screen and size.
    WindowBox Box(unsigned long window);
    // The box of the outermost window that holds `window` (a frame, or the window itself), its
    // border included.
    WindowBox OuterBox(unsigned long window);
    // The values of a 32-bit property, empty when it is not set; `type` is the type's atom name.
    std::vector<long> Longs(unsigned long window, const char* property, std::string* type = nullptr);
    // The bytes of an 8-bit property.
    std::string Text(unsigned long window, const char* property, std::string* type = nullptr);

    // Pointer and keys through XTest, flushed and synced so the server has seen them on return.
    void MovePointer(int x, int y);
    void Click(int x, int y, unsigned button = 1);
    void Press(int x, int y, unsigned button = 1);
    void Release(unsigned button = 1);
    // A key by its keysym name ("Tab", "Return"), with Shift held when asked.
    void PressKey(const char* keysymName, bool shift = false);
    // Binds the keysym to a keycode that has none, as its only symbol; 0 when no keycode is free.
    // Unbind it once the key has been seen: the receiver reads the new mapping only then.
    int BindSpareKey(const char* keysymName);
    void UnbindKey(int keycode);
    void PressKeycode(int keycode);
    // The first keycode that gives the keysym, or 0.
    int KeycodeOf(const char* keysymName);
    // Plays the part of a window manager that supports the EWMH features named, without being one:
    // lists them in the root's _NET_SUPPORTED and hears the messages clients send the root.
    void ClaimSupport(const std::vector<const char*>& features);
    // Plays the part of the screen's XSETTINGS manager, as a settings daemon does, with the one setting
    // Xft/DPI (in 1024ths of a dot per inch); a second call changes the setting.
    void ServeDpiSetting(int dpi1024);
    // Ends the part: the manager's window goes.
    void StopServingSettings();
    // The data of the next message of that type sent to the root within timeoutMs, or nothing.
    std::optional<std::vector<long>> NextRootMessage(const char* type, int timeoutMs);
    // What a window manager sends when the user closes the window.
    void SendDeleteWindow(unsigned long window);
    // The server's value for a pixel of the screen: 0x00RRGGBB at depth 24.
    uint32_t ScreenPixel(int x, int y);
    // The atom of that name, made when missing.
    long AtomOf(const char* name);
    // Maps a plain window over the area and removes it again, leaving that part to be redrawn.
    void Cover(int x, int y, int width, int height);

private:
    void FindMapped(unsigned long parent, const std::string& name, int depth, std::vector<unsigned long>& found);
    // The property's items as bytes when it has `format` (8, 16 or 32 bits), and its type's name.
    std::string Property(unsigned long window, const char* property, int format, std::string* type);
    ::_XDisplay* display_ = nullptr;
    unsigned long settingsOwner_ = 0;
    int settingsSerial_ = 0;
    bool hasTest_ = false;
};

} // namespace kivo::test
