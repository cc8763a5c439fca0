/*
 * Opens an X connection, creates the window-manager atoms on it and holds it open for the
 * session's lifetime, closing it in the destructor. The first session also installs a process-wide
 * error handler that drops one kind of error and forwards the rest to whichever handler was there
 * before.
 */
#include "DesktopSession.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <chrono>
#include <thread>

namespace
{
// The handler that was installed before ours, to which every error not passed over goes.
XErrorHandler xlibErrorHandler = nullptr;

// Every id a connection makes lies in the range the server gave it.
bool madeOn (Display* display, XID resource)
{
    const auto* setup = xcb_get_setup (XGetXCBConnection (display));
    // Masking off the bits a client may choose leaves the connection's base, so equality means
    // this connection made the id.
    return (resource & ~setup->resource_id_mask) == setup->resource_id_base;
}

int passOverQuestionsAboutWindowsGone (Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_QueryTree && ! madeOn (display, error->resourceid))
        return 0;
    // With no earlier handler, the error is ignored.
    return xlibErrorHandler != nullptr ? xlibErrorHandler (display, error) : 0;
}
} // namespace

DesktopSession::DesktopSession()
{
    // A server that is resetting after its last client left refuses connections for a moment.
    auto* connection = XOpenDisplay (nullptr);
    // Up to 50 retries 20 ms apart, so about one second in all before giving up.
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
    // Waits until the server has made every atom before JUCE can look them up.
    XSync (connection, False);
    display = connection;

    // Installing only once keeps a second session from saving our own handler as the one to
    // forward to.
    if (xlibErrorHandler == nullptr)
        xlibErrorHandler = XSetErrorHandler (passOverQuestionsAboutWindowsGone);
}

DesktopSession::~DesktopSession()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}
