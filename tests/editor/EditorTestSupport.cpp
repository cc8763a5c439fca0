// JUCE's own X layer too, whose calls into Xlib the pointer below takes over.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "EditorTestSupport.h"

namespace editortest
{
namespace
{
// What the X server would say of the pointer, were it this process's alone.
struct OwnPointer
{
    int x = 1, y = 1;
    unsigned int buttonMask = 0;
    juce::X11Symbols::XCreateWindow createWindow = nullptr; // Xlib's
} ownPointer;

constexpr long pointerEvents = ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask
                               | PointerMotionMask | PointerMotionHintMask | ButtonMotionMask
                               | Button1MotionMask | Button2MotionMask | Button3MotionMask
                               | Button4MotionMask | Button5MotionMask;

::Window createWindowWithoutPointerEvents (::Display* display, ::Window parent, int x, int y, unsigned int width,
                                           unsigned int height, unsigned int borderWidth, int depth,
                                           unsigned int windowClass, Visual* visual, unsigned long valueMask,
                                           XSetWindowAttributes* attributes)
{
    XSetWindowAttributes withoutPointer {};
    if (attributes != nullptr)
    {
        withoutPointer = *attributes;
        withoutPointer.event_mask &= ~pointerEvents;
        attributes = &withoutPointer;
    }
    return ownPointer.createWindow (display, parent, x, y, width, height, borderWidth, depth, windowClass, visual,
                                    valueMask, attributes);
}

void warpOwnPointer (::Display*, ::Window, ::Window, int, int, unsigned int, unsigned int, int toX, int toY)
{
    // JUCE warps only to a position on the root window.
    ownPointer.x = toX;
    ownPointer.y = toY;
}

Bool queryOwnPointer (::Display* display, ::Window window, ::Window* root, ::Window* child, int* rootX, int* rootY,
                      int* windowX, int* windowY, unsigned int* mask)
{
    auto& x11 = *juce::X11Symbols::getInstance();
    *root = x11.xRootWindow (display, x11.xDefaultScreen (display));
    *rootX = ownPointer.x;
    *rootY = ownPointer.y;
    if (window == *root || ! x11.xTranslateCoordinates (display, *root, window, ownPointer.x, ownPointer.y, windowX,
                                                        windowY, child))
    {
        *windowX = ownPointer.x;
        *windowY = ownPointer.y;
    }
    *child = None;
    *mask = ownPointer.buttonMask;
    return True;
}
} // namespace

void useOwnPointer()
{
    // The X layer loads Xlib's functions as it starts; they are replaced after that.
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return;

    auto& x11 = *juce::X11Symbols::getInstance();
    if (ownPointer.createWindow != nullptr)
        return;

    ownPointer.createWindow = x11.xCreateWindow;
    x11.xCreateWindow = createWindowWithoutPointerEvents;
    x11.xWarpPointer = warpOwnPointer;
    x11.xQueryPointer = queryOwnPointer;
}

void holdOwnPointerButtons (juce::ModifierKeys buttons)
{
    ownPointer.buttonMask = (buttons.isLeftButtonDown() ? Button1Mask : 0u)
                            | (buttons.isMiddleButtonDown() ? Button2Mask : 0u)
                            | (buttons.isRightButtonDown() ? Button3Mask : 0u);
}

juce::Colour pixelOnScreen (juce::Component& component, juce::Point<int> local)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return {};

    // A connection of its own: JUCE keeps its display to itself. Under Xvfb one logical pixel
    // is one pixel of the window.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    const auto inWindow = peer->globalToLocal (component.localPointToGlobal (local.toFloat())).roundToInt();
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    juce::Colour colour;
    if (auto* image = XGetImage (display, window, inWindow.x, inWindow.y, 1, 1, AllPlanes, ZPixmap))
    {
        // A true-colour visual: red, green and blue in the low three bytes.
        colour = juce::Colour ((juce::uint32) (0xff000000u | (XGetPixel (image, 0, 0) & 0xffffffu)));
        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return colour;
}
} // namespace editortest
