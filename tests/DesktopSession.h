#pragma once

// A bare X server (Xvfb without a window manager) lacks the window-manager atoms that JUCE
// looks up without creating; querying a window's state with a missing atom is an X error
// that ends the process. A desktop always has them, so a test session makes them, and
// keeps its connection open so the server does not reset and drop them again.
//
// Other programs on the desktop open and close windows of their own all the while. JUCE asks
// the server which window has the keyboard focus, then asks for that window's parents
// (XQueryTree); the window may be gone by then. The standalone app's X layer passes over all
// X errors; a test session passes over only that one, a question about a window another
// connection made, and every other X error still ends the process. The editor tests' focus
// is their own, so they ask only about their own windows; the plug-in's own JUCE in the host
// tests and the screenshot program ask about the desktop's.
class DesktopSession
{
public:
    DesktopSession();
    ~DesktopSession();

    DesktopSession (const DesktopSession&) = delete;
    DesktopSession& operator= (const DesktopSession&) = delete;

private:
    void* display = nullptr;
};
