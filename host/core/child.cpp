#include "host/core/child.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

bool StartsWith(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// While a child runs, the signals that end a program from outside go to the child as well, and
// the shell waits for it before it takes them itself.
constexpr int kForwarded[] = {SIGTERM, SIGINT, SIGHUP};
volatile sig_atomic_t runningChild = 0;
volatile sig_atomic_t caughtSignal = 0;

void Forward(int signal) {
  caughtSignal = signal;
  if (runningChild > 0) kill(static_cast<pid_t>(runningChild), signal);
}

// Starts the child with the shell's signal mask, ended by the system when the shell ends
// however it ends (a SIGKILL, a crash), so that no companion stays behind without its shell.
// `keep` is a descriptor of the shell's own that the child inherits (-1 for none). Returns 0 or
// the error of the exec, and the child's process id.
int Start(const char* program, char** argv, char** envp, const sigset_t& mask, int keep,
          pid_t* pid) {
  // The exec's error comes back through a pipe that the exec closes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  pid_t parent = getpid();
  pid_t child = fork();
  if (child < 0) {
    int e = errno;
    close(report[0]);
    close(report[1]);
    return e;
  }
  if (child == 0) {
    // Only calls that are safe after a fork until the exec. The handlers the shell installed
    // go back to their defaults at the exec; what was ignored stays ignored.
    close(report[0]);
    for (int s : kForwarded) {
      struct sigaction now;
      if (sigaction(s, nullptr, &now) == 0 && now.sa_handler == Forward) signal(s, SIG_DFL);
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A shell that ended before the request was made would never send it.
    if (getppid() != parent) _exit(127);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (keep >= 0) fcntl(keep, F_SETFD, 0);
    execve(program, argv, envp);
    int e = errno;
    ssize_t ignored = write(report[1], &e, sizeof e);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int e = 0;
  ssize_t n;
  while ((n = read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n == sizeof e) {
    // The exec failed: the child has ended; it is reaped here.
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return e;
  }
  *pid = child;
  return 0;
}

// Runs the child with the signals forwarded; returns 0 or the error of a failed start, and the
// child's wait status.
int SpawnAndWait(const char* program, char** argv, char** envp, int* status,
                 const ChildDisplay* display) {
  sigset_t forwarded, previousMask;
  sigemptyset(&forwarded);
  for (int s : kForwarded) sigaddset(&forwarded, s);
  pthread_sigmask(SIG_BLOCK, &forwarded, &previousMask);
  struct sigaction previous[3];
  bool installed[3] = {};
  caughtSignal = 0;
  for (int i = 0; i < 3; ++i) {
    sigaction(kForwarded[i], nullptr, &previous[i]);
    if (previous[i].sa_handler == SIG_IGN) continue;  // ignored stays ignored, for both
    struct sigaction forward {};
    forward.sa_handler = Forward;
    sigemptyset(&forward.sa_mask);
    installed[i] = sigaction(kForwarded[i], &forward, nullptr) == 0;
  }
  pid_t pid = 0;
  // The window's link is the one descriptor of the parent's own that the child inherits.
  int result = Start(program, argv, envp, previousMask, display ? display->fd : -1, &pid);
  if (result == 0) {
    runningChild = pid;
    if (caughtSignal) kill(pid, caughtSignal);
  }
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  if (result == 0 && display && display->whileRunning) display->whileRunning(pid);
  if (result == 0) {
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
  }
  runningChild = 0;
  for (int i = 0; i < 3; ++i) {
    if (installed[i]) sigaction(kForwarded[i], &previous[i], nullptr);
  }
  // The signal that came while the child ran now reaches the shell as it would have.
  if (caughtSignal) raise(caughtSignal);
  return result;
}

// Where a headless child writes the virtual time it ran: a pipe to the parent, by number.
constexpr char kTimeFdVariable[] = "KOLIBRI_ELAPSED_FD=";

}  // namespace

void TellParentMicros(uint64_t micros) {
  const char* v = std::getenv("KOLIBRI_ELAPSED_FD");
  if (!v || !*v) return;
  char* end;
  long fd = std::strtol(v, &end, 10);
  if (*end || fd < 3) return;
  char text[32];
  int n = std::snprintf(text, sizeof text, "%llu\n", static_cast<unsigned long long>(micros));
  if (write(static_cast<int>(fd), text, static_cast<size_t>(n)) < 0) return;
  close(static_cast<int>(fd));
}

namespace {

// The pipe the child tells its time through: the read end kept from children, the write end
// inherited by this one.
struct TimePipe {
  int read = -1, write = -1;
  bool Open() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    int flags = fcntl(write, F_GETFD);
    return flags >= 0 && fcntl(write, F_SETFD, flags & ~FD_CLOEXEC) == 0;
  }
  // After the child ended: what it wrote, 0 for nothing.
  uint64_t Take() {
    if (write >= 0) close(write);
    write = -1;
    char text[32] = {};
    ssize_t n = read >= 0 ? ::read(read, text, sizeof text - 1) : -1;
    return n > 0 ? std::strtoull(text, nullptr, 10) : 0;
  }
  ~TimePipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
};

}  // namespace

bool RunChild(const std::string& path, const std::string& tail, const std::string& clock,
              uint64_t* childMicros, const ChildDisplay* display) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) {
    return false;
  }
  std::vector<std::string> env;
  const char* renamed[][2] = {{"KOLIBRI_CHILD_SCRIPT=", "KOLIBRI_SCRIPT="},
                              {"KOLIBRI_CHILD_DUMP=", "KOLIBRI_DUMP="},
                              {"KOLIBRI_CHILD_TRACE=", "KOLIBRI_TRACE="}};
  for (char** e = environ; *e; ++e) {
    if (StartsWith(*e, "KOLIBRI_SCRIPT=") || StartsWith(*e, "KOLIBRI_DUMP=") ||
        StartsWith(*e, "KOLIBRI_TRACE=") || StartsWith(*e, "KOLIBRI_CHILD_") ||
        StartsWith(*e, kTimeFdVariable) || StartsWith(*e, "KOLIBRI_DISPLAY_FD=") ||
        (!clock.empty() && StartsWith(*e, "KOLIBRI_CLOCK="))) {
      for (const auto& r : renamed) {
        if (StartsWith(*e, r[0])) env.push_back(std::string(r[1]) + (*e + std::strlen(r[0])));
      }
      continue;
    }
    env.emplace_back(*e);
  }
  if (!clock.empty()) env.push_back("KOLIBRI_CLOCK=" + clock);
  TimePipe time;
  if (childMicros) {
    *childMicros = 0;
    if (time.Open()) env.push_back(kTimeFdVariable + std::to_string(time.write));
  }
  if (display) env.push_back("KOLIBRI_DISPLAY_FD=" + std::to_string(display->fd));
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);

  // The file is named relative to the current directory, never searched for.
  std::string program = path.find('/') == std::string::npos ? "./" + path : path;
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::string argument = tail;
  if (!argument.empty()) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int status = 0;
  // 127 from a child that ran is its own exit code: only the start's result tells that the
  // program could not be started.
  bool started = SpawnAndWait(program.c_str(), argv.data(), envp.data(), &status, display) == 0;
  if (childMicros) *childMicros = time.Take();
  return started;
}
