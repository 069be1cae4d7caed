// A plain X window for the click-through tests: placed at the given rectangle beneath every
// other window, it prints "ready" once mapped and "press X Y" (root coordinates) for every
// button press it receives, until its standard input closes.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: click_target X Y WIDTH HEIGHT\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "click_target: no display\n");
    return 1;
  }
  XSetWindowAttributes attrs{};
  attrs.override_redirect = True;  // placed exactly, never moved by the window manager
  attrs.background_pixel = 0x2a7f3a;
  attrs.event_mask = ButtonPressMask | ExposureMask | StructureNotifyMask;
  Window w = XCreateWindow(d, DefaultRootWindow(d), std::atoi(argv[1]), std::atoi(argv[2]),
                           std::atoi(argv[3]), std::atoi(argv[4]), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
  XStoreName(d, w, "click target");
  XMapWindow(d, w);
  XLowerWindow(d, w);  // beneath the overlay's windows
  XFlush(d);
  bool announced = false;
  for (;;) {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == MapNotify && !announced) {
        announced = true;
        std::printf("ready\n");
        std::fflush(stdout);
      } else if (ev.type == ButtonPress) {
        std::printf("press %d %d\n", ev.xbutton.x_root, ev.xbutton.y_root);
        std::fflush(stdout);
      }
    }
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {0, POLLIN, 0}};
    poll(fds, 2, -1);
    if (fds[1].revents) {
      char buf[64];
      if (read(0, buf, sizeof buf) <= 0) break;
    }
  }
  XCloseDisplay(d);
  return 0;
}
