// Watches the X server's pixels for the window benchmarks:
//   xprobe first TIMEOUT_S COMMAND...   starts COMMAND; prints the milliseconds until a pixel of
//                                       the screen differs from the bare screen's colour
//   xprobe pointer WINDOW N X0 Y0 X1 Y1 SCALE
//                                       moves the pointer between two points of the window N
//                                       times through XTest (as xdotool does) and prints the
//                                       milliseconds from each motion to the first changed pixel
//                                       at the point moved to: all of them, sorted
//   xprobe run N COMMAND...             runs COMMAND N times, its output thrown away; prints the
//                                       median milliseconds from the start to its end
//   xprobe window                       a plain black window, the quickest picture there is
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
  // The bare screen is one colour (white, when the server runs with -wr): the first pixel that
  // differs is the window's first picture, even a black one.
  int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  std::vector<uint32_t> corner = Grab(d, 0, 0, 1, 1);
  uint32_t bare = corner.empty() ? 0 : corner[0];
  double found = -1;
  while (NowMs() - start < timeout && found < 0) {
    // Every 16th line of the screen, a line at a time: a whole screen's read would take longer
    // than a frame.
    for (int y = 0; y < sh && found < 0; y += 16) {
      std::vector<uint32_t> px = Grab(d, 0, y, sw, 1);
      if (std::any_of(px.begin(), px.end(), [bare](uint32_t p) { return p != bare; })) {
        found = NowMs() - start;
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
  std::printf("%.1f\n", times[times.size() / 2]);
  return 0;
}

int Pointer(int argc, char** argv) {
  if (argc < 9) return 2;
  Window w = std::strtoul(argv[2], nullptr, 0);
  int n = std::atoi(argv[3]);
  int px[2] = {std::atoi(argv[4]), std::atoi(argv[6])};
  int py[2] = {std::atoi(argv[5]), std::atoi(argv[7])};
  int scale = std::atoi(argv[8]);
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  int rx, ry;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
  auto move = [&](int k) {
    XTestFakeMotionEvent(d, -1, rx + px[k] * scale + scale / 2, ry + py[k] * scale + scale / 2,
                         CurrentTime);
    XFlush(d);
  };
  // The pointer's shape lies below and right of its hot spot.
  const int bw = 12 * scale, bh = 16 * scale;
  move(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<double> ms;
  std::string order;  // each motion in turn, "-" for one that changed nothing
  int missed = 0;
  std::srand(1);
  for (int i = 0; i < n; ++i) {
    int k = (i + 1) % 2;
    int bx = rx + px[k] * scale, by = ry + py[k] * scale;
    std::vector<uint32_t> still = Grab(d, bx, by, bw, bh);
    move(k);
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
      order += "- ";
    } else {
      ms.push_back(t);
      order += std::to_string(static_cast<int>(t)) + " ";
    }
    // Off the display's rhythm: the next motion comes 80-120 ms later.
    std::this_thread::sleep_for(std::chrono::microseconds(80000 + std::rand() % 40000));
  }
  std::sort(ms.begin(), ms.end());
  for (double v : ms) std::printf("%.2f ", v);
  std::printf("\nmissed %d\norder %s\n", missed, order.c_str());
  return 0;
}

int PlainWindow() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 640, 480, 0, 0,
                                 BlackPixel(d, DefaultScreen(d)));
  XMapWindow(d, w);
  XFlush(d);
  for (;;) pause();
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
