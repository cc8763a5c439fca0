#include "EditorTestSupport.h"

// After JUCE: Xlib's macros would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace editortest
{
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
