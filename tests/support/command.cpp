#include "tests/support/command.h"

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
