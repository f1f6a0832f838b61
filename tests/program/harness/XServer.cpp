/*
 * Runs a private Xvfb, with openbox unless told otherwise, and answers questions about its windows
 * over one Xlib connection that the methods share. Construction goes strictly in order: the server
 * reports its display number, the connection opens, then the window manager starts and has to
 * prove itself on a probe window. Whether windowManager_ is null afterwards decides how windows
 * are listed, closed and focused. Windows may vanish between two requests, so the helpers look at
 * each call's result before using what it filled in, and changes are awaited by polling.
 */
#include "program/harness/XServer.h"

#include "program/harness/Failure.h"
#include "program/harness/Wait.h"
#include "support/FileContents.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace {

// Windows come and go while we look at them (a menu closes, a chooser is unmapped); a
// request about a vanished window then fails with BadWindow, which the default handler
// would turn into exit(1). Every query here checks its own result instead.
int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

// Reads the display number that Xvfb writes to descriptor 3 once it accepts clients.
std::string readDisplayNumber(int fd, double timeoutSeconds) {
    std::string text;
    waitUntil(
        [&] {
            // The zero timeout makes poll return at once, so the read below never blocks and the
            // deadline of waitUntil holds. One byte is taken per poll: "57\n" needs three.
            pollfd readable{fd, POLLIN, 0};
            if (poll(&readable, 1, 0) <= 0) return false;
            char c;
            ssize_t n = read(fd, &c, 1);
            if (n <= 0) return true; // Xvfb closed it: failed to start
            if (c == '\n') return true;
            text += c;
            return false;
        },
        timeoutSeconds, 0.005);
    // Empty text is the caller's sign of failure, whether the pipe was closed or the time ran out
    // before the first digit.
    return text;
}

Atom atom(Display* display, const char* name) {
    // False asks the server to create the atom if nobody has used the name yet, so a property can
    // be looked for before any program has set it.
    return XInternAtom(display, name, False);
}

bool hasProperty(Display* display, Window window, const char* name) {
    int count = 0;
    // Null comes back both for a window without properties and for one that is gone; either way
    // the answer is false and there is nothing to free.
    Atom* properties = XListProperties(display, window, &count);
    Atom wanted = atom(display, name);
    bool found =
        properties && std::find(properties, properties + count, wanted) != properties + count;
    if (properties) XFree(properties);
    return found;
}

std::string windowTitle(Display* display, Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so 1024 reads up to 4096 bytes of title. When the property
    // is missing, data stays null and the older WM_NAME is fetched below instead.
    if (XGetWindowProperty(display, window, atom(display, "_NET_WM_NAME"), 0, 1024, False,
                           atom(display, "UTF8_STRING"), &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 8) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    if (data) XFree(data);
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

void collectWindows(Display* display, Window window, std::vector<Window>& out) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    // A window that vanished since its parent was queried yields nothing and its branch is
    // skipped. The starting window itself is not added; a parent comes before its own children.
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
        out.push_back(children[i]);
        collectWindows(display, children[i], out);
    }
    if (children) XFree(children);
}

// The root window's children that are shown on the screen, either the pop-ups (override-
// redirect: menus, tooltips) or the others; not the window manager's 1x1 one off the screen.
std::vector<WindowId> shownTopLevel(Display* display, bool popups) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    std::vector<WindowId> result;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return result;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // The sums are the right and bottom edges, so a window wholly left of or above the screen
        // is dropped: x = -1 with width 1 gives 0. The status is tested first because a failed
        // call leaves the attributes unset.
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && bool(attributes.override_redirect) == popups &&
            attributes.x + attributes.width > 0 && attributes.y + attributes.height > 0)
            result.push_back(children[i]);
    }
    if (children) XFree(children);
    return result;
}

bool viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

void sendToRoot(Display* display, Window window, const char* message, long l0, long l1) {
    // Zeroed, so the data words that are not set below go out as 0.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, message);
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    // Window managers select for substructure events on the root window; with these masks the
    // message reaches the manager and not the window it speaks of.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

} // namespace

XServer::XServer(WindowManager manager, OpenGL gl) : dir_("orvane-xserver") {
    // Xlib keeps one error handler for the whole process, so this also covers other connections
    // made in it. It is set before the first one opens.
    XSetErrorHandler(ignoreXErrors);

    int pipeFds[2];
    // O_CLOEXEC closes both ends in programs started later, so none of them holds the pipe open by
    // accident; Xvfb is given its end through fd3.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) harnessFail("pipe failed: " + std::string(strerror(errno)));
    LaunchOptions xvfbOptions;
    xvfbOptions.stdoutPath = xvfbOptions.stderrPath = dir_.path("xvfb.log");
    xvfbOptions.fd3 = pipeFds[1];
    // -displayfd: Xvfb picks a free display number itself and reports it, so parallel tests
    // never race for one. -noreset: it must not reset when its last client disconnects.
    const std::string screen =
        std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24";
    std::vector<std::string> xvfb = {"Xvfb", "-displayfd", "3",   "-screen", "0",
                                     screen, "-nolisten",  "tcp", "-noreset"};
    if (gl == OpenGL::Absent) {
        xvfb.push_back("-extension");
        xvfb.push_back("GLX");
    }
    xvfb_ = std::make_unique<Process>(xvfb, xvfbOptions);
    // The harness's own copy of the write end must go before reading. While it stayed open, an
    // Xvfb that died early would not cause an end of file, and the reader would sit out its whole
    // timeout.
    close(pipeFds[1]);
    std::string number = readDisplayNumber(pipeFds[0], 10.0);
    close(pipeFds[0]);
    if (number.empty())
        harnessFail("Xvfb did not report a display number; its log:\n" +
                    readFile(dir_.path("xvfb.log")));
    displayName_ = ":" + number;

    connection_ = XOpenDisplay(displayName_.c_str());
    if (!connection_) harnessFail("cannot connect to the new X server " + displayName_);
    // windowManager_ stays null from here on, which the other methods take as the sign to do the
    // manager's part themselves.
    if (manager == WindowManager::Absent) return;

    LaunchOptions wmOptions;
    wmOptions.env = clientEnvironment();
    wmOptions.env.push_back("HOME=" + dir_.path()); // no user configuration
    wmOptions.stdoutPath = wmOptions.stderrPath = dir_.path("openbox.log");
    windowManager_ =
        std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"}, wmOptions);
    // The window manager announces itself on the root window (what `wmctrl -m` reads) before
    // its start-up is over, and a window mapped in that gap may never be managed, so stay
    // forever unmapped. It is ready once it has managed a window of ours: map a probe
    // window (again now and then, in case a request got lost) until it carries WM_STATE.
    Display* display = connection_;
    // Created without override-redirect, so the manager treats it like any program's window. It
    // stays unmapped until the first poll below.
    Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0, 0, 0);
    XStoreName(display, probe, "harness probe");
    int attempts = 0;
    bool managed = waitUntil(
        [&] {
            if (viewable(display, probe) && hasProperty(display, probe, "WM_STATE")) return true;
            // attempts is 0 on the first pass, so the probe is mapped at once, then again after
            // every 50 polls of 0.02 s.
            if (attempts++ % 50 == 0) { // every second
                XMapWindow(display, probe);
                XFlush(display);
            }
            return false;
        },
        20.0);
    XDestroyWindow(display, probe);
    // XSync returns only when the server has handled the destroy request, so the probe cannot turn
    // up in a later window list.
    XSync(display, False);
    if (!managed)
        harnessFail("openbox did not start managing windows on " + displayName_ + "; its log:\n" +
                    readFile(dir_.path("openbox.log")));
}

XServer::~XServer() {
    // The clients go before the server: first this connection, then the window manager, and Xvfb
    // last, so that neither loses its server while still connected.
    if (connection_) XCloseDisplay(connection_);
    if (windowManager_) windowManager_->stop();
    if (xvfb_) xvfb_->stop();
}

std::vector<WindowId> XServer::clientWindows() const {
    if (!windowManager_) return shownTopLevel(connection_, false);
    std::vector<Window> all;
    // The manager puts client windows inside frames of its own, so they are not direct children of
    // the root and the whole tree has to be searched. WM_STATE then tells a client from its frame.
    collectWindows(connection_, DefaultRootWindow(connection_), all);
    std::vector<WindowId> result;
    for (Window w : all)
        if (viewable(connection_, w) && hasProperty(connection_, w, "WM_STATE"))
            result.push_back(w);
    return result;
}

std::vector<WindowId> XServer::windowsTitled(const std::string& title) const {
    std::vector<WindowId> result;
    for (WindowId w : clientWindows())
        if (windowTitle(connection_, w) == title) result.push_back(w);
    return result;
}

WindowId XServer::waitForWindow(const std::string& title, double timeoutSeconds) const {
    WindowId found = 0;
    waitUntil(
        [&] {
            std::vector<WindowId> windows = windowsTitled(title);
            // If several windows share the title, the first in tree order is taken. The result of
            // waitUntil can be ignored because found stays 0 on a timeout.
            found = windows.empty() ? 0 : windows.front();
            return found != 0;
        },
        timeoutSeconds);
    if (!found)
        harnessFail("no window titled \"" + title + "\" appeared within " +
                    std::to_string(timeoutSeconds) + " s");
    return found;
}

std::vector<WindowId> XServer::popupWindows() const {
    return shownTopLevel(connection_, true);
}

bool XServer::isViewable(WindowId window) const {
    return viewable(connection_, window);
}

bool XServer::waitUntilHidden(WindowId window, double timeoutSeconds) const {
    // A destroyed window counts as hidden too, since its attributes can no longer be read. A
    // timeout gives false here and does not throw.
    return waitUntil([&] { return !isViewable(window); }, timeoutSeconds);
}

std::string XServer::title(WindowId window) const {
    return windowTitle(connection_, window);
}

Rect XServer::geometry(WindowId window) const {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(connection_, window, &attributes)) return {};
    int x = 0, y = 0;
    Window child;
    // The attributes give a position relative to the parent, which under a manager is the frame.
    // Translating the window's own (0, 0) to the root gives the screen position.
    XTranslateCoordinates(connection_, window, DefaultRootWindow(connection_), 0, 0, &x, &y,
                          &child);
    return {x, y, attributes.width, attributes.height};
}

WindowId XServer::focusedWindow() const {
    Window focus = 0;
    int revert;
    XGetInputFocus(connection_, &focus, &revert);
    // PointerRoot is a special value and not a window: the focus follows the pointer. It is
    // reported as 0, the same as no focus at all.
    return focus == PointerRoot ? 0 : focus;
}

void XServer::pointer(int& x, int& y) const {
    Window root, child;
    int windowX, windowY;
    unsigned int buttons;
    XQueryPointer(connection_, DefaultRootWindow(connection_), &root, &child, &x, &y, &windowX,
                  &windowY, &buttons);
}

WindowId XServer::clipboardOwner() const {
    return XGetSelectionOwner(connection_, atom(connection_, "CLIPBOARD"));
}

Image XServer::capture(const Rect& area) const {
    // XGetImage refuses a rectangle that reaches beyond the screen, so it is clipped first. The
    // image can then be smaller than area, and its pixel (0, 0) is the clipped corner.
    const Rect part = area.clippedTo(ScreenWidth, ScreenHeight);
    if (part.width == 0 || part.height == 0) return {};
    XImage* shot = XGetImage(connection_, DefaultRootWindow(connection_), part.x, part.y,
                             unsigned(part.width), unsigned(part.height), AllPlanes, ZPixmap);
    if (!shot) harnessFail("XGetImage failed for " + area.describe());
    // The mask's lowest set bit says where the channel sits in the pixel value.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !((mask >> shift) & 1))
            ++shift;
        // Scales the channel to 0..255 by its own maximum. For pixel 0x336699 and mask 0x00ff00
        // the shift is 8 and the result 102 * 255 / 255 = 102; a five-bit channel holding 16 would
        // give 16 * 255 / 31 = 131.
        return uint8_t(((pixel & mask) >> shift) * 255 / (mask >> shift));
    };
    Image image(part.width, part.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            unsigned long p = XGetPixel(shot, x, y);
            image.setPixel(x, y,
                           {channel(p, shot->red_mask), channel(p, shot->green_mask),
                            channel(p, shot->blue_mask)});
        }
    XDestroyImage(shot);
    return image;
}

Image XServer::capture(WindowId window) const {
    return capture(geometry(window));
}

void XServer::requestClose(WindowId window) const {
    if (!windowManager_) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom(connection_, "WM_PROTOCOLS");
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(atom(connection_, "WM_DELETE_WINDOW"));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window, whatever events that client selected.
        XSendEvent(connection_, window, False, NoEventMask, &event);
        XFlush(connection_);
        return;
    }
    // Source indication 2: a direct user action, like a click on the title bar's button.
    sendToRoot(connection_, window, "_NET_CLOSE_WINDOW", CurrentTime, 2);
}

void XServer::focus(WindowId window, double timeoutSeconds) const {
    if (windowManager_) {
        // The word order differs from the close request: here the source indication comes first
        // and the time second.
        sendToRoot(connection_, window, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    } else {
        // The server refuses the focus to a window that is not viewable. That error is swallowed
        // by the handler, so it shows only as a timeout of the wait below.
        XSetInputFocus(connection_, window, RevertToPointerRoot, CurrentTime);
        XFlush(connection_);
    }
    if (!waitUntil([&] { return focusedWindow() == window; }, timeoutSeconds))
        harnessFail("window \"" + title(window) + "\" did not get the keyboard focus");
}

std::string XServer::describe() const {
    std::ostringstream text;
    // Tells where a hung process is stuck: wchan names the kernel function it sleeps in, and the
    // first field of syscall is the call's number. "7 0x5 0x1" is cut to "7"; text without a space
    // is kept whole.
    auto blockedIn = [](pid_t pid) {
        std::string wchan = readFile("/proc/" + std::to_string(pid) + "/wchan");
        std::string call = readFile("/proc/" + std::to_string(pid) + "/syscall");
        return wchan + " (" + call.substr(0, call.find(' ')) + ")";
    };
    text << "display " << displayName_ << "; window manager "
         << (!windowManager_             ? std::string("none")
             : windowManager_->running() ? "running in " + blockedIn(windowManager_->pid())
                                         : std::string("ended"))
         << "; Xvfb in " << blockedIn(xvfb_->pid()) << "\n";
    std::vector<Window> all;
    collectWindows(connection_, DefaultRootWindow(connection_), all);
    for (Window w : all) {
        XWindowAttributes a;
        // The list is a snapshot, and a window may have gone since it was made; it is then left
        // out of the report.
        if (!XGetWindowAttributes(connection_, w, &a)) continue;
        std::string title = windowTitle(connection_, w);
        Window root, parent, *children = nullptr;
        unsigned int childCount = 0;
        if (XQueryTree(connection_, w, &root, &parent, &children, &childCount) && children)
            XFree(children);
        // Titled windows and the top-level ones; not the frames' and toolkit's scaffolding.
        if (title.empty() && parent != root) continue;
        // std::hex stays in force on the stream until it is reset, so std::dec follows the id to
        // keep later numbers decimal.
        text << "0x" << std::hex << w << std::dec << " "
             << (a.map_state == IsViewable   ? "viewable"
                 : a.map_state == IsUnmapped ? "unmapped"
                                             : "unviewable")
             << (a.override_redirect ? " override-redirect" : "") << " " << geometry(w).describe()
             << " \"" << title << "\"";
        // -1 stands for no WM_STATE at all, because 0 is a real state and has to be printed.
        long state = -1;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        Atom wmState = atom(connection_, "WM_STATE");
        if (XGetWindowProperty(connection_, w, wmState, 0, 2, False, wmState, &type, &format,
                               &count, &after, &data) == Success &&
            data && count >= 1)
            state = reinterpret_cast<long*>(data)[0];
        if (data) XFree(data);
        if (state >= 0) text << " WM_STATE " << state; // 1 normal, 3 iconic, 0 withdrawn
        text << "\n";
    }
    text << "---- Xvfb log\n"
         << readFile(dir_.path("xvfb.log")) << "---- openbox log\n"
         << readFile(dir_.path("openbox.log"));
    return text.str();
}
