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
constexpr uint32_t kCoordWindow = 1;
constexpr uint32_t kCoordParent = 2;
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

// The box in the coordinates asked for: the screen's, the window's or the parent's. A button's parent
// is the window; the frame's, the application, has no place of its own, so the frame stands on the
// screen in its parent's. False for a kind of coordinates there is no such thing as.
bool InCoordinates(const AccessibleTree& tree, Kind kind, AccessibleBox& box, uint32_t coordinates)
{
    if (coordinates != kCoordScreen && coordinates != kCoordWindow && coordinates != kCoordParent) {
        return false;
    }
    if (coordinates == kCoordScreen || (kind == Kind::Frame && coordinates == kCoordParent)) {
        return true;
    }
    if (kind == Kind::Frame) {
        box = AccessibleBox{0, 0, box.width, box.height};
        return true;
    }
    AccessibleBox frame = tree.FrameBox();
    box.x -= frame.x;
    box.y -= frame.y;
    return true;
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
        AccessibleBox shown = box;
        if (!in.UInt32(coordinates) || !InCoordinates(call.tree, call.object.kind, shown, coordinates)) {
            return false;
        }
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
        if (!in.Int32(x) || !in.Int32(y) || !in.UInt32(coordinates) ||
            !InCoordinates(call.tree, call.object.kind, box, coordinates)) {
            return false;
        }
        bool inside = Contains(box, x, y);
        if (method == "Contains") {
            out.Bool(inside);
            return true;
        }
        // Only the frame has children with a place.
        AccessibleObject child;
        for (int32_t i = 0; inside && call.object.kind == Kind::Frame && ChildAt(call, i, child); ++i) {
            // The point is in the frame's parent's coordinates, the screen's, not in the frame's.
            uint32_t childCoordinates = coordinates == kCoordParent ? kCoordScreen : coordinates;
            AccessibleBox childBox;
            if (BoxOf(call, child, childBox) && InCoordinates(call.tree, child.kind, childBox, childCoordinates) &&
                Contains(childBox, x, y)) {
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
