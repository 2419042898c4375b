// Runs a program of the build, as a user would from the shell, and keeps what it printed.
#pragma once

#include <string>

struct CommandResult {
  int status;          // exit code, -1 when it did not end normally
  std::string output;  // stdout and stderr together
};

CommandResult RunCommand(const std::string& commandLine);
