#pragma once

// A bare X server (Xvfb without a window manager) lacks the window-manager atoms that JUCE
// looks up without creating; querying a window's state with a missing atom is an X error
// that ends the process. A desktop always has them, so a test session makes them, and
// keeps its connection open so the server does not reset and drop them again.
//
// Other programs on the desktop open and close windows of their own all the while; JUCE asks
// about the window that has the keyboard focus, which may be gone before the question
// arrives. The standalone app's X layer passes over such errors; a test session does too,
// while every other X error still ends the process.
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
