/*
 * Plays the source side of an XDND drag over its own X connection, so that a program under test
 * receives a file as if dragged from a desktop. The target is found by walking the window tree
 * from the root, then enter and position messages go out, and an event loop answers what comes
 * back: a status brings the drop, a selection request brings the file's URI, and a finished
 * message ends it with success. Without a display or a willing window the result is false.
 */
#include "tests/scenarios/xdnd.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

namespace {

// The window (or a child of it) that carries XdndAware.
Window FindAware(Display* d, Window w, Atom aware) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    XFree(data);
    if (count > 0) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  Window found = None;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && found == None; ++i) found = FindAware(d, children[i], aware);
    if (children) XFree(children);
  }
  return found;
}

// With an empty event mask the X server delivers the message to the client that created the target
// window, whatever events that client selected. The flush sends it at once rather than leaving it
// in Xlib's buffer.
void Send(Display* d, Window target, Atom message, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = target;
  e.xclient.message_type = message;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, target, False, NoEventMask, &e);
  XFlush(d);
}

}  // namespace

bool DropFile(const std::string& displayName, const std::string& path) {
  Display* d = XOpenDisplay(displayName.c_str());
  if (!d) return false;
  Atom aware = XInternAtom(d, "XdndAware", False), enter = XInternAtom(d, "XdndEnter", False),
       position = XInternAtom(d, "XdndPosition", False),
       status = XInternAtom(d, "XdndStatus", False), drop = XInternAtom(d, "XdndDrop", False),
       finished = XInternAtom(d, "XdndFinished", False), leave = XInternAtom(d, "XdndLeave", False),
       selection = XInternAtom(d, "XdndSelection", False),
       copy = XInternAtom(d, "XdndActionCopy", False),
       uriList = XInternAtom(d, "text/uri-list", False);
  Window target = FindAware(d, DefaultRootWindow(d), aware);
  // Never mapped: it serves as the return address in the messages and as the selection's owner.
  Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  bool done = false;
  if (target != None) {
    XWindowAttributes attributes;
    XGetWindowAttributes(d, target, &attributes);
    int x, y;
    Window child;
    XTranslateCoordinates(d, target, DefaultRootWindow(d), attributes.width / 2,
                          attributes.height / 2, &x, &y, &child);
    // Ownership comes before the messages, so that the target's request for the data reaches this
    // connection.
    XSetSelectionOwner(d, selection, source, CurrentTime);
    // The top byte carries protocol version 5; the low bit stays clear because the types fit in
    // the message itself.
    Send(d, target, enter, static_cast<long>(source), 5L << 24, static_cast<long>(uriList), 0, 0);
    // The root coordinates share one long: a centre at 700, 550 becomes 0x02BC0226.
    Send(d, target, position, static_cast<long>(source), 0, (x << 16) | y, CurrentTime,
         static_cast<long>(copy));
    std::string uri = "file://" + path + "\r\n";
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool dropped = false;
    while (!done && std::chrono::steady_clock::now() < until) {
      // XNextEvent would block on an empty queue, so the wait is a poll of at most 100 ms, after
      // which the deadline is checked again.
      if (!XPending(d)) {
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, 100);
        continue;
      }
      XEvent e;
      XNextEvent(d, &e);
      // Only the first status triggers the drop; later ones are ignored.
      if (e.type == ClientMessage && e.xclient.message_type == status && !dropped) {
        dropped = true;
        Send(d, target, drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
      } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
        done = true;
      } else if (e.type == SelectionRequest) {
        // The target asks for the data: the URI list into the property it names.
        XSelectionRequestEvent& r = e.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = d;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = r.property;
        // The data must be in the property before the notify goes out, since the requestor reads
        // it on that event.
        XChangeProperty(d, r.requestor, r.property, uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uri.data()),
                        static_cast<int>(uri.size()));
        XSendEvent(d, r.requestor, False, NoEventMask, &reply);
        XFlush(d);
      }
    }
    if (!done) Send(d, target, leave, static_cast<long>(source), 0, 0, 0, 0);
  }
  XDestroyWindow(d, source);
  XCloseDisplay(d);
  return done;
}
