#include "DesktopSession.h"

#include <X11/Xlib.h>

DesktopSession::DesktopSession()
{
    auto* connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
        return;

    const char* const windowManagerAtoms[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW",
                                               "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                                               "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" };
    for (const char* name : windowManagerAtoms)
        XInternAtom (connection, name, False);
    XSync (connection, False);
    display = connection;
}

DesktopSession::~DesktopSession()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}
