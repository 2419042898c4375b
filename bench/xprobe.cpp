// Watches the X server's pixels for the window benchmarks:
//   xprobe first TIMEOUT_S COMMAND...   starts COMMAND; prints the milliseconds until its window
//                                       shows a picture: two colours in it at least, not the
//                                       window's bare background
//   xprobe pointer WINDOW N SCALE X0 Y0 X1 Y1
//                                       moves the pointer through XTest (as xdotool does) to N
//                                       random points of the window's screen (SCALE window
//                                       pixels a screen pixel) in the rectangle X0,Y0-X1,Y1,
//                                       each away from the one before, and prints the
//                                       milliseconds from each motion to the first changed pixel
//                                       at the point moved to: all of them, sorted
//   xprobe run N COMMAND...             runs COMMAND N times, its output thrown away; prints the
//                                       median milliseconds from the start to its end
//   xprobe window                       a plain window with a picture drawn into it at once,
//                                       the quickest picture there is
//   xprobe fill W H SECONDS             a plain W x H window whose every pixel is written and
//                                       shown through shared memory at each 60 Hz refresh;
//                                       prints the percent of a core that took: the least a
//                                       window host can spend on a picture that changes whole
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Windows come and go while they are looked at.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::set<Window> TopWindows(Display* d) {
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned n = 0;
  std::set<Window> out;
  if (XQueryTree(d, root, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n; ++i) out.insert(children[i]);
    if (children) XFree(children);
  }
  return out;
}

// The window's pixels as the screen shows them, read from the root window.
std::vector<uint32_t> Grab(Display* d, int x, int y, int w, int h) {
  std::vector<uint32_t> px;
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!image) return px;
  px.resize(static_cast<size_t>(w) * h);
  if (image->bits_per_pixel == 32) {
    for (int j = 0; j < h; ++j) {
      const uint32_t* row =
          reinterpret_cast<const uint32_t*>(image->data + j * image->bytes_per_line);
      for (int i = 0; i < w; ++i) px[static_cast<size_t>(j) * w + i] = row[i] & 0xFFFFFF;
    }
    XDestroyImage(image);
    return px;
  }
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i)
      px[static_cast<size_t>(j) * w + i] = XGetPixel(image, i, j) & 0xFFFFFF;
  }
  XDestroyImage(image);
  return px;
}

// The largest window shown on the screen that was not there before, with its place on the
// root window; false while there is none.
bool NewWindow(Display* d, const std::set<Window>& before, int* x, int* y, int* w, int* h) {
  int best = 0;
  for (Window c : TopWindows(d)) {
    XWindowAttributes a;
    if (before.count(c) || !XGetWindowAttributes(d, c, &a) || a.map_state != IsViewable) continue;
    if (a.width * a.height <= best) continue;
    best = a.width * a.height;
    *x = a.x;
    *y = a.y;
    *w = a.width;
    *h = a.height;
  }
  return best > 0;
}

int First(int argc, char** argv) {
  if (argc < 4) return 2;
  double timeout = std::atof(argv[2]) * 1000;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  XSetErrorHandler(IgnoreErrors);
  std::set<Window> before = TopWindows(d);
  double start = NowMs();
  pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stderr)) _exit(127);
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  // A new window is first its background, one colour; the program's picture has more.
  double found = -1;
  while (NowMs() - start < timeout && found < 0) {
    int x, y, w, h;
    if (NewWindow(d, before, &x, &y, &w, &h)) {
      int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
      int x0 = std::max(0, x), y0 = std::max(0, y);
      int x1 = std::min(sw, x + w), y1 = std::min(sh, y + h);
      // Every 16th line of the window, a line at a time: the whole window's read would take
      // longer than a frame.
      uint32_t first = 0;
      bool seen = false;
      for (int row = y0; row < y1 && found < 0; row += 16) {
        std::vector<uint32_t> px = Grab(d, x0, row, x1 - x0, 1);
        for (uint32_t p : px) {
          if (!seen) {
            first = p;
            seen = true;
          } else if (p != first) {
            found = NowMs() - start;
            break;
          }
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  if (found < 0) {
    std::printf("timeout\n");
    return 1;
  }
  std::printf("%.1f\n", found);
  return 0;
}

int Run(int argc, char** argv) {
  if (argc < 4) return 2;
  int n = std::max(1, std::atoi(argv[2]));
  std::vector<double> times;
  for (int i = 0; i < n; ++i) {
    double start = NowMs();
    pid_t pid = fork();
    if (pid == 0) {
      if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) {
        _exit(127);
      }
      execvp(argv[3], argv + 3);
      _exit(127);
    }
    if (pid < 0) return 1;
    waitpid(pid, nullptr, 0);
    times.push_back(NowMs() - start);
  }
  std::sort(times.begin(), times.end());
  std::printf("%.2f\n", times[times.size() / 2]);
  return 0;
}

int Pointer(int argc, char** argv) {
  if (argc < 9) return 2;
  Window w = std::strtoul(argv[2], nullptr, 0);
  int n = std::atoi(argv[3]);
  int scale = std::max(1, std::atoi(argv[4]));
  int left = std::atoi(argv[5]), top = std::atoi(argv[6]);
  int right = std::atoi(argv[7]), bottom = std::atoi(argv[8]);
  if (right <= left || bottom <= top) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  int rx, ry;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
  auto move = [&](int x, int y) {
    XTestFakeMotionEvent(d, -1, rx + x * scale + scale / 2, ry + y * scale + scale / 2,
                         CurrentTime);
    XFlush(d);
  };
  // The pointer's shape lies below and right of its hot spot; a target is far enough from the
  // last one that the shape moves off its box.
  const int bw = 12 * scale, bh = 16 * scale;
  std::mt19937 random(1);
  std::uniform_int_distribution<int> across(left, right - 1), down(top, bottom - 1);
  int px = (left + right) / 2, py = (top + bottom) / 2;
  move(px, py);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<double> ms;
  std::string order;  // each motion in turn, -(X,Y) for one that changed nothing
  int missed = 0;
  std::uniform_int_distribution<int> pause(80000, 119999);
  for (int i = 0; i < n; ++i) {
    int tx, ty;
    do {
      tx = across(random);
      ty = down(random);
    } while (std::abs(tx - px) < 16 && std::abs(ty - py) < 20);
    px = tx;
    py = ty;
    int bx = rx + px * scale, by = ry + py * scale;
    std::vector<uint32_t> still = Grab(d, bx, by, bw, bh);
    move(px, py);
    double t0 = NowMs();
    double t = -1;
    while (NowMs() - t0 < 1000) {
      if (Grab(d, bx, by, bw, bh) != still) {
        t = NowMs() - t0;
        break;
      }
    }
    if (t < 0) {
      ++missed;
      order += "-(" + std::to_string(px) + "," + std::to_string(py) + ") ";
    } else {
      ms.push_back(t);
      order += std::to_string(static_cast<int>(t)) + " ";
    }
    // Off the display's rhythm: the next motion comes 80-120 ms later.
    std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
  }
  std::sort(ms.begin(), ms.end());
  for (double v : ms) std::printf("%.2f ", v);
  std::printf("\nmissed %d\norder %s\n", missed, order.c_str());
  return 0;
}

int PlainWindow() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  int screen = DefaultScreen(d);
  Window w =
      XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 640, 480, 0, 0, BlackPixel(d, screen));
  XSelectInput(d, w, ExposureMask);
  XMapWindow(d, w);
  GC gc = XCreateGC(d, w, 0, nullptr);
  XSetForeground(d, gc, WhitePixel(d, screen));
  // A white square on the black background, drawn as soon as the window can show it.
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == Expose) {
      XFillRectangle(d, w, gc, 160, 120, 320, 240);
      XFlush(d);
    }
  }
}

double CpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int Fill(int argc, char** argv) {
  if (argc < 5) return 2;
  int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
  double seconds = std::atof(argv[4]);
  Display* d = XOpenDisplay(nullptr);
  if (!d || !XShmQueryExtension(d)) return 1;
  int screen = DefaultScreen(d);
  Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(w),
                                   static_cast<unsigned>(h), 0, 0, BlackPixel(d, screen));
  XMapWindow(d, win);
  GC gc = XCreateGC(d, win, 0, nullptr);
  XShmSegmentInfo shm{};
  XImage* image =
      XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, nullptr, &shm,
                      static_cast<unsigned>(w), static_cast<unsigned>(h));
  if (!image || image->bits_per_pixel != 32) return 1;
  shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  XShmAttach(d, &shm);
  XSync(d, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  using clock = std::chrono::steady_clock;
  // A second to settle, then the measured stretch.
  for (int pass = 0; pass < 2; ++pass) {
    double cpu0 = CpuSeconds();
    auto start = clock::now();
    int frames = static_cast<int>((pass ? seconds : 1) * 60);
    for (int f = 0; f < frames; ++f) {
      uint32_t colour = static_cast<uint32_t>(f * 0x010203) & 0xFFFFFF;
      for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->data + y * image->bytes_per_line);
        std::fill_n(row, w, colour ^ static_cast<uint32_t>(y));
      }
      XShmPutImage(d, win, gc, image, 0, 0, 0, 0, static_cast<unsigned>(w),
                   static_cast<unsigned>(h), False);
      XSync(d, False);
      std::this_thread::sleep_until(start + std::chrono::microseconds(16667LL * (f + 1)));
    }
    if (pass) std::printf("%.2f\n", 100 * (CpuSeconds() - cpu0) / seconds);
  }
  XShmDetach(d, &shm);
  shmdt(shm.shmaddr);
  XCloseDisplay(d);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && !std::strcmp(argv[1], "first")) return First(argc, argv);
  if (argc >= 2 && !std::strcmp(argv[1], "pointer")) return Pointer(argc, argv);
  if (argc >= 2 && !std::strcmp(argv[1], "run")) return Run(argc, argv);
  if (argc >= 2 && !std::strcmp(argv[1], "window")) return PlainWindow();
  if (argc >= 2 && !std::strcmp(argv[1], "fill")) return Fill(argc, argv);
  std::fprintf(stderr, "usage: xprobe first|pointer|run|window|fill ...\n");
  return 2;
}
