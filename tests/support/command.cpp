#include "tests/support/command.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>

CommandResult RunCommand(const std::string& commandLine) {
  CommandResult r{-1, ""};
  std::FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) r.output.append(buffer, n);
  int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

void DefaultSignals(posix_spawnattr_t* attributes) {
  posix_spawnattr_init(attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(attributes, &all);
  posix_spawnattr_setsigmask(attributes, &none);
  posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}
