#pragma once

// A private X server for one test: Xvfb with the openbox window manager, and an Xlib
// connection for looking at it (finding windows by title, their geometry, screenshots, the
// close button). Input goes through the Input class, which uses xdotool.

#include "program/harness/Image.h"
#include "program/harness/Process.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

struct _XDisplay;
using WindowId = unsigned long; // an X window id; 0 is no window

class XServer {
public:
    static constexpr int ScreenWidth = 1280;
    static constexpr int ScreenHeight = 1024;

    enum class WindowManager { Openbox, Absent };
    // Absent: a server without the GLX extension, as a remote display or a plain VNC server
    // may be, on which no window can show OpenGL.
    enum class OpenGL { Offered, Absent };
    // Starts the server and, unless told otherwise, the window manager, and waits until it
    // runs; throws HarnessFailure. Without a window manager the harness does the manager's
    // part itself: it gives the focus with XSetInputFocus and closes a window by sending it
    // WM_DELETE_WINDOW, as a manager's close button does.
    explicit XServer(WindowManager manager = WindowManager::Openbox, OpenGL gl = OpenGL::Offered);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& displayName() const { return displayName_; }
    // What a client of this server needs in its environment.
    std::vector<std::string> clientEnvironment() const { return {"DISPLAY=" + displayName_}; }

    // The programs' top-level windows that are shown (viewable), as the window manager
    // manages them (they carry WM_STATE; without one, the root's children that are no
    // pop-ups). Closed file choosers and alerts still exist unmapped, so only viewable ones
    // count.
    std::vector<WindowId> clientWindows() const;
    std::vector<WindowId> windowsTitled(const std::string& title) const; // title exactly
    WindowId waitForWindow(const std::string& title, double timeoutSeconds = 10.0) const;
    // Viewable top-level windows on the screen that bypass the window manager: an open menu
    // (with its highlighted title on the menu bar, a window of its own) and tooltips.
    std::vector<WindowId> popupWindows() const;
    bool isViewable(WindowId window) const;
    bool waitUntilHidden(WindowId window, double timeoutSeconds = 10.0) const;
    std::string title(WindowId window) const;
    // The client area, in screen coordinates (without the window manager's frame).
    Rect geometry(WindowId window) const;
    WindowId focusedWindow() const;     // the top-level window that has the keyboard focus
    WindowId clipboardOwner() const;    // the window offering the CLIPBOARD selection, or 0
    void pointer(int& x, int& y) const; // where the mouse pointer is on the screen

    // What the screen shows in area (clipped to the screen), or in a window's client area,
    // including whatever lies on top of it (an open menu, say).
    Image capture(const Rect& area) const;
    Image capture(WindowId window) const;

    // Asks the window manager to close the window, as its close button does: the client
    // gets WM_DELETE_WINDOW (straight from the harness when there is no manager).
    void requestClose(WindowId window) const;
    // Asks the window manager to give the window the keyboard focus and waits until it has.
    void focus(WindowId window, double timeoutSeconds = 5.0) const;

    // For a failed test's artifacts: every window with its state, title and geometry, and
    // the logs of Xvfb and the window manager.
    std::string describe() const;

private:
    TempDir dir_;
    std::unique_ptr<Process> xvfb_;
    std::unique_ptr<Process> windowManager_;
    std::string displayName_;
    _XDisplay* connection_ = nullptr;
};
