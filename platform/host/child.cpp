#include "platform/host/child.h"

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

}  // namespace

bool RunChild(const std::string& path, const std::string& tail, const std::string& clock) {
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
        (!clock.empty() && StartsWith(*e, "KOLIBRI_CLOCK="))) {
      for (const auto& r : renamed) {
        if (StartsWith(*e, r[0])) env.push_back(std::string(r[1]) + (*e + std::strlen(r[0])));
      }
      continue;
    }
    env.emplace_back(*e);
  }
  if (!clock.empty()) env.push_back("KOLIBRI_CLOCK=" + clock);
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

  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
    return false;
  }
  int status;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  // posix_spawn reports a failed exec as exit code 127 of the child.
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}
