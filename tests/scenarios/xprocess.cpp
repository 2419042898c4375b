/*
 * Wraps process control for the window tests: Have looks a program up, Start runs it with a
 * filtered environment and Stop ends it. StartXvfb goes through Start as well and hands back the
 * display string, which has to be passed on as a DISPLAY entry in `extraEnv`, because Start strips
 * the inherited one. A failed start is reported as pid -1, which Stop ignores.
 */
#include "tests/scenarios/xprocess.h"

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
    // rfind with position 0 matches a prefix, so a variable that merely mentions DISPLAY= in its
    // value is kept.
    if (s.rfind("KOLIBRI_", 0) != 0 && s.rfind("DISPLAY=", 0) != 0 &&
        s.rfind("XDG_CONFIG_HOME=", 0) != 0) {
      env.push_back(s);
    }
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  // The pointers lead into the strings of `env` and `copy`, so both must stay unchanged until the
  // spawn.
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
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
}

pid_t StartXvfb(int base, std::string* display) {
  // The process id spreads parallel runs over 100 numbers: base 50 with pid 4321 begins at 71.
  int number = base + getpid() % 100;
  while (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) ++number;
  *display = ":" + std::to_string(number);
  pid_t xvfb = Start({"Xvfb", *display, "-screen", "0", "1400x1100x24", "-nolisten", "tcp"}, {});
  if (xvfb > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
  return xvfb;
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
