// JUCE's own X layer too, whose calls into Xlib the pointer and focus below take over.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "EditorTestSupport.h"

namespace editortest
{
namespace
{
// What the X server would say of the pointer and the keyboard focus, were the desktop this
// process's alone.
struct OwnInput
{
    int x = 1, y = 1;
    unsigned int buttonMask = 0;
    ::Window focus = PointerRoot;

    // Xlib's own.
    juce::X11Symbols::XCreateWindow createWindow = nullptr;
    juce::X11Symbols::XDestroyWindow destroyWindow = nullptr;
} ownInput;

constexpr long eventsOfTheSharedPointerAndFocus = ButtonPressMask | ButtonReleaseMask | EnterWindowMask
                                                  | LeaveWindowMask | PointerMotionMask | PointerMotionHintMask
                                                  | ButtonMotionMask | Button1MotionMask | Button2MotionMask
                                                  | Button3MotionMask | Button4MotionMask | Button5MotionMask
                                                  | FocusChangeMask;

::Window rootWindow (::Display* display)
{
    auto& x11 = *juce::X11Symbols::getInstance();
    return x11.xRootWindow (display, x11.xDefaultScreen (display));
}

// Our windows hear none of the shared pointer and focus, and the server keeps what they show
// where other programs' windows lie over them (a backing store): without one the covered part
// is lost, and reading it back gives the other window's pixels.
::Window createWindowAsIfAlone (::Display* display, ::Window parent, int x, int y, unsigned int width,
                                unsigned int height, unsigned int borderWidth, int depth, unsigned int windowClass,
                                Visual* visual, unsigned long valueMask, XSetWindowAttributes* attributes)
{
    XSetWindowAttributes own {};
    if (attributes != nullptr)
    {
        own = *attributes;
        own.event_mask &= ~eventsOfTheSharedPointerAndFocus;
        if (windowClass == InputOutput)
        {
            own.backing_store = WhenMapped;
            valueMask |= CWBackingStore;
        }
        attributes = &own;
    }
    return ownInput.createWindow (display, parent, x, y, width, height, borderWidth, depth, windowClass, visual,
                                  valueMask, attributes);
}

void warpOwnPointer (::Display*, ::Window, ::Window, int, int, unsigned int, unsigned int, int toX, int toY)
{
    // JUCE warps only to a position on the root window.
    ownInput.x = toX;
    ownInput.y = toY;
}

Bool queryOwnPointer (::Display* display, ::Window window, ::Window* root, ::Window* child, int* rootX, int* rootY,
                      int* windowX, int* windowY, unsigned int* mask)
{
    *root = rootWindow (display);
    *rootX = ownInput.x;
    *rootY = ownInput.y;
    if (window == *root
        || ! juce::X11Symbols::getInstance()->xTranslateCoordinates (display, *root, window, ownInput.x, ownInput.y,
                                                                     windowX, windowY, child))
    {
        *windowX = ownInput.x;
        *windowY = ownInput.y;
    }
    *child = None;
    *mask = ownInput.buttonMask;
    return True;
}

// The server tells the window that loses the focus, then the one that gains it; sent with no
// event mask, an event goes to the program that made the window.
void tellOfFocus (::Display* display, ::Window window, int type)
{
    if (window == PointerRoot || window == None || window == rootWindow (display))
        return;
    XEvent event {};
    event.xfocus.type = type;
    event.xfocus.display = display;
    event.xfocus.window = window;
    event.xfocus.mode = NotifyNormal;
    event.xfocus.detail = NotifyNonlinear;
    juce::X11Symbols::getInstance()->xSendEvent (display, window, False, NoEventMask, &event);
}

void setOwnFocus (::Display* display, ::Window window, int, ::Time)
{
    if (window == ownInput.focus)
        return;
    const auto previous = ownInput.focus;
    ownInput.focus = window;
    tellOfFocus (display, previous, FocusOut);
    tellOfFocus (display, window, FocusIn);
}

void getOwnFocus (::Display*, ::Window* window, int* revertTo)
{
    *window = ownInput.focus;
    *revertTo = RevertToParent;
}

void destroyWindowAndItsFocus (::Display* display, ::Window window)
{
    // As JUCE asks it to, the server gives the focus of a window that goes to its parent,
    // which for JUCE's windows is the root.
    if (window == ownInput.focus)
        ownInput.focus = rootWindow (display);
    ownInput.destroyWindow (display, window);
}
} // namespace

void useOwnPointerAndFocus()
{
    // The X layer loads Xlib's functions as it starts; they are replaced after that.
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return;

    auto& x11 = *juce::X11Symbols::getInstance();
    if (ownInput.createWindow != nullptr)
        return;

    ownInput.createWindow = x11.xCreateWindow;
    ownInput.destroyWindow = x11.xDestroyWindow;
    x11.xCreateWindow = createWindowAsIfAlone;
    x11.xDestroyWindow = destroyWindowAndItsFocus;
    x11.xWarpPointer = warpOwnPointer;
    x11.xQueryPointer = queryOwnPointer;
    x11.xSetInputFocus = setOwnFocus;
    x11.xGetInputFocus = getOwnFocus;
}

void holdOwnPointerButtons (juce::ModifierKeys buttons)
{
    ownInput.buttonMask = (buttons.isLeftButtonDown() ? Button1Mask : 0u)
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
