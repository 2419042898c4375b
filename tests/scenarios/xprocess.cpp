#include "tests/scenarios/xprocess.h"
#include "tests/support/command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

bool Have(const char* program) {
  std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

pid_t Start(const std::vector<std::string>& words, const std::vector<std::string>& extraEnv,
            const std::string& log) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    // What `extraEnv` names replaces the test's own.
    bool replaced = false;
    for (const std::string& extra : extraEnv) {
      replaced = replaced || s.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
    }
    if (s.rfind("KOLIBRI_", 0) != 0 && s.rfind("DISPLAY=", 0) != 0 &&
        s.rfind("XDG_CONFIG_HOME=", 0) != 0 && !replaced) {
      env.push_back(s);
    }
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp, argv;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> copy = words;
  for (auto& s : copy) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  DefaultSignals(&attributes);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
}

namespace {

bool Running(pid_t pid) {
  int status;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// One X server of `screen`: its display number as it writes it once it takes clients.
pid_t StartOneXvfb(std::string* display, const std::string& screen) {
  int pipe[2];
  if (::pipe(pipe) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // No reset when the last client leaves: a test's helpers (xdotool, xwd) come and go, and a
  // reset as one leaves drops a program whose connection is still being set up.
  const char* argv[] = {"Xvfb",         "-displayfd", "3",   "-screen",  "0",
                        screen.c_str(), "-nolisten",  "tcp", "-noreset", nullptr};
  pid_t xvfb = -1;
  if (posix_spawnp(&xvfb, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
    xvfb = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(pipe[1]);
  std::string number;
  char c;
  while (xvfb > 0 && read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipe[0]);
  if (xvfb > 0 && number.empty()) {
    Stop(xvfb);
    return -1;
  }
  *display = ":" + number;
  return xvfb;
}

}  // namespace

pid_t StartXvfb(std::string* display, const std::string& screen) {
  // Xvfb picks a display number no other server holds and writes it to the pipe once it takes
  // clients. On a machine where many X servers come and go, one now and then is gone, or does
  // not answer, by the time its first client comes: it is started anew.
  for (int attempt = 0; attempt < 3; ++attempt) {
    pid_t xvfb = StartOneXvfb(display, screen);
    if (xvfb <= 0) continue;
    const std::string ask = "DISPLAY=" + *display + " xprop -root >/dev/null 2>&1";
    bool answers = false, gone = false;
    Eventually(
        [&] {
          answers = std::system(ask.c_str()) == 0;
          gone = !answers && !Running(xvfb);
          return answers || gone;
        },
        30, 100);
    if (answers) return xvfb;
    if (!gone) Stop(xvfb);
  }
  return -1;
}

pid_t StartWindowManager(const std::string& program, const std::string& display) {
  pid_t wm = Start({program}, {"DISPLAY=" + display});
  if (wm <= 0) return -1;
  // A window manager of today names itself on the root window once it manages the screen.
  const std::string ask = "DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>&1";
  bool named = false, gone = false;
  Eventually(
      [&] {
        named = Output(ask).find("window id") != std::string::npos;
        gone = !named && !Running(wm);  // one that could not take the screen has ended
        return named || gone;
      },
      60, 100);
  if (!named) {
    if (!gone) Stop(wm);
    return -1;
  }
  return wm;
}

int WaitForExit(pid_t pid, double seconds) {
  int code = -1;
  Eventually(
      [&] {
        int status;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        return true;
      },
      seconds, 50);
  return code;
}

std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}
