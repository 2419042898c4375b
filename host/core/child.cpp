#include "host/core/child.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// Runs the child with the signals forwarded; returns posix_spawn's result, which is the error
// of a failed exec (glibc reports it there), and the child's wait status.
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
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &previousMask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  // The window's link is the one descriptor of the parent's own that the child inherits.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (display) posix_spawn_file_actions_adddup2(&actions, display->fd, display->fd);
  pid_t pid = 0;
  int result = posix_spawn(&pid, program, &actions, &attributes, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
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

}  // namespace

bool RunChild(const std::string& path, const std::string& tail, const std::string& clock,
              const ChildDisplay* display) {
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
        StartsWith(*e, "KOLIBRI_DISPLAY_FD=") ||
        (!clock.empty() && StartsWith(*e, "KOLIBRI_CLOCK="))) {
      for (const auto& r : renamed) {
        if (StartsWith(*e, r[0])) env.push_back(std::string(r[1]) + (*e + std::strlen(r[0])));
      }
      continue;
    }
    env.emplace_back(*e);
  }
  if (!clock.empty()) env.push_back("KOLIBRI_CLOCK=" + clock);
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
  // 127 from a child that ran is its own exit code: only posix_spawn's result tells that the
  // program could not be started.
  return SpawnAndWait(program.c_str(), argv.data(), envp.data(), &status, display) == 0;
}
