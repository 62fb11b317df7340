/* Closes the top-level windows of one process as a window manager does
 * when the user clicks the close button: a WM_PROTOCOLS client message
 * with WM_DELETE_WINDOW to every window that takes part in that protocol
 * (xdotool windowclose destroys the window instead, which no program
 * sees as a close request).
 *
 *   x11-close-window PID
 *
 * Prints the ids of the windows it asked; exit status 0 when it asked at
 * least one, 1 when the process has no such window, 2 on a usage or
 * display error. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>

static int OwnedBy(Display* display, Window window, Atom pidAtom, unsigned long pid)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = NULL;
    int owned = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        owned = type == XA_CARDINAL && format == 32 && count == 1 && *(unsigned long*)data == pid;
        XFree(data);
    }
    return owned;
}

static int TakesDelete(Display* display, Window window, Atom deleteAtom)
{
    Atom* protocols = NULL;
    int count = 0;
    int takes = 0;
    if (XGetWMProtocols(display, window, &protocols, &count)) {
        for (int i = 0; i < count; ++i) {
            takes = takes || protocols[i] == deleteAtom;
        }
        XFree(protocols);
    }
    return takes;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s PID\n", argv[0]);
        return 2;
    }
    char* end = NULL;
    const unsigned long pid = strtoul(argv[1], &end, 10);
    if (!end || *end || pid == 0) {
        fprintf(stderr, "%s: not a process id: %s\n", argv[0], argv[1]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom protocolsAtom = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = 0;
    Window parent = 0;
    Window* children = NULL;
    unsigned int count = 0;
    int asked = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable ||
                !OwnedBy(display, children[i], pidAtom, pid) || !TakesDelete(display, children[i], deleteAtom)) {
                continue;
            }
            XEvent event = {0};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocolsAtom;
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long)deleteAtom;
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, children[i], False, NoEventMask, &event);
            printf("0x%lx\n", (unsigned long)children[i]);
            ++asked;
        }
        if (children) {
            XFree(children);
        }
    }
    XSync(display, False);
    XCloseDisplay(display);
    return asked > 0 ? 0 : 1;
}
