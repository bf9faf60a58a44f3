// Asks an X window to close, as a window manager's close button does: a WM_DELETE_WINDOW
// client message to every top-level window whose name is the one given (no manager needed).
// Usage: x_close_request NAME; exit status 0 when a window got the request, 1 when none did.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

namespace {

bool named(Display* d, Window w, const char* name) {
  XTextProperty text;
  if (!XGetWMName(d, w, &text) || !text.value) return false;
  const bool same = text.nitems == std::strlen(name) && std::memcmp(text.value, name, text.nitems) == 0;
  XFree(text.value);
  return same;
}

void ask_to_close(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x_close_request NAME\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x_close_request: no X display\n");
    return 2;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  int asked = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; i++)
      if (named(d, children[i], argv[1])) {
        ask_to_close(d, children[i]);
        asked++;
      }
    if (children) XFree(children);
  }
  XCloseDisplay(d);  // flushes the requests
  return asked ? 0 : 1;
}
