#pragma once

// A bare X server (Xvfb without a window manager) lacks the window-manager atoms that JUCE
// looks up without creating; querying a window's state with a missing atom is an X error
// that ends the process. A desktop always has them, so a test session makes them, and
// keeps its connection open so the server does not reset and drop them again.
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
