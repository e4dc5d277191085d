// org.a11y.atspi.Component: where the frame and its buttons are, in the screen's or the window's
// coordinates, and the focus a reader grabs.
#include <string_view>

#include "hosted/accessibility/AccessibleCall.h"
#include "hosted/accessibility/MessageReader.h"

namespace kivo {

namespace {

using Kind = AccessibleObject::Kind;

// AT-SPI's coordinate kinds and layers by number.
constexpr uint32_t kCoordScreen = 0;
constexpr uint32_t kLayerWidget = 3;
constexpr uint32_t kLayerWindow = 7;

bool BoxOf(Call& call, const AccessibleObject& object, AccessibleBox& box)
{
    AccessibleButton button;
    switch (object.kind) {
    case Kind::Application:
        return false;
    case Kind::Frame:
        box = call.tree.FrameBox();
        return true;
    case Kind::Button:
        if (!call.tree.Button(object.index, button)) {
            return false;
        }
        box = button.box;
        return true;
    }
    return false;
}

// The box in the coordinates asked for: the screen's, else the window's (the frame's parent, the
// application, has no place, so both mean the window for the frame's own children).
AccessibleBox InCoordinates(const AccessibleTree& tree, Kind kind, AccessibleBox box, uint32_t coordinates)
{
    if (coordinates == kCoordScreen || kind == Kind::Frame) {
        return coordinates == kCoordScreen ? box : AccessibleBox{0, 0, box.width, box.height};
    }
    AccessibleBox frame = tree.FrameBox();
    box.x -= frame.x;
    box.y -= frame.y;
    return box;
}

bool Contains(const AccessibleBox& box, int32_t x, int32_t y)
{
    return x >= box.x && y >= box.y && x - box.x < box.width && y - box.y < box.height;
}

} // namespace

bool AnswerComponent(Call& call, const char* member)
{
    std::string_view method = member;
    MessageReader in(call.dbus, call.message);
    MessageWriter& out = call.out;
    AccessibleBox box;
    if (!BoxOf(call, call.object, box)) {
        return false;
    }
    int32_t x = 0;
    int32_t y = 0;
    uint32_t coordinates = kCoordScreen;
    if (method == "GetExtents" || method == "GetPosition") {
        if (!in.UInt32(coordinates)) {
            return false;
        }
        AccessibleBox shown = InCoordinates(call.tree, call.object.kind, box, coordinates);
        MessageWriter fields = out.Open(DBUS_TYPE_STRUCT, nullptr);
        fields.Int32(shown.x);
        fields.Int32(shown.y);
        if (method == "GetExtents") {
            fields.Int32(shown.width);
            fields.Int32(shown.height);
        }
        out.Close(fields);
    } else if (method == "GetSize") {
        MessageWriter fields = out.Open(DBUS_TYPE_STRUCT, nullptr);
        fields.Int32(box.width);
        fields.Int32(box.height);
        out.Close(fields);
    } else if (method == "Contains" || method == "GetAccessibleAtPoint") {
        if (!in.Int32(x) || !in.Int32(y) || !in.UInt32(coordinates)) {
            return false;
        }
        bool inside = Contains(InCoordinates(call.tree, call.object.kind, box, coordinates), x, y);
        if (method == "Contains") {
            out.Bool(inside);
            return true;
        }
        // Only the frame has children with a place.
        AccessibleObject child;
        for (int32_t i = 0; inside && call.object.kind == Kind::Frame && ChildAt(call, i, child); ++i) {
            AccessibleBox childBox;
            if (BoxOf(call, child, childBox) && Contains(InCoordinates(call.tree, child.kind, childBox, coordinates), x, y)) {
                WriteReference(call, out, child);
                return true;
            }
        }
        out.Reference(call.identity.uniqueName.c_str(), kNullPath);
    } else if (method == "GetLayer") {
        out.UInt32(call.object.kind == Kind::Frame ? kLayerWindow : kLayerWidget);
    } else if (method == "GetMDIZOrder") {
        out.Int16(0);
    } else if (method == "GrabFocus") {
        bool taken = call.object.kind == Kind::Button && call.tree.Focus(call.object.index);
        out.Bool(taken);
    } else if (method == "GetAlpha") {
        out.Double(1.0);
    } else {
        return false;
    }
    return true;
}

} // namespace kivo
