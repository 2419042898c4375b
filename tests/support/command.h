// Runs a program of the build, as a user would from the shell, and keeps what it printed.
#pragma once

#include <spawn.h>

#include <string>

struct CommandResult {
  int status;          // exit code, -1 when it did not end normally
  std::string output;  // stdout and stderr together
};

CommandResult RunCommand(const std::string& commandLine);

// Spawn attributes under which a program starts with every signal at its default and none
// blocked, whatever the test runner was started with (nohup, or the background of a script,
// ignores SIGHUP and SIGINT). Destroy with posix_spawnattr_destroy.
void DefaultSignals(posix_spawnattr_t* attributes);
