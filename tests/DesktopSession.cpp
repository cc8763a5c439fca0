#include "DesktopSession.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace
{
XErrorHandler xlibErrorHandler = nullptr;

int passOverWindowsGone (Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;
    return xlibErrorHandler != nullptr ? xlibErrorHandler (display, error) : 0;
}
} // namespace

DesktopSession::DesktopSession()
{
    // A server that is resetting after its last client left refuses connections for a moment.
    auto* connection = XOpenDisplay (nullptr);
    for (int attempt = 0; connection == nullptr && attempt < 50; ++attempt)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        connection = XOpenDisplay (nullptr);
    }

    if (connection == nullptr)
        return;

    const char* const windowManagerAtoms[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW",
                                               "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                                               "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" };
    for (const char* name : windowManagerAtoms)
        XInternAtom (connection, name, False);
    XSync (connection, False);
    display = connection;

    if (xlibErrorHandler == nullptr)
        xlibErrorHandler = XSetErrorHandler (passOverWindowsGone);
}

DesktopSession::~DesktopSession()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}
