// Starting a companion program as a child process and waiting for it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// A window that shows the child: the descriptor the child inherits (named to it in
// KOLIBRI_DISPLAY_FD), and what the parent does while the child runs, given its process; the
// child is waited for once that returns.
struct ChildDisplay {
  int fd = -1;
  std::function<void(pid_t)> whileRunning;
};

// Runs `path` (a file of the current directory) with `tail` as its only argument when not
// empty, in the machine's environment with `clock` (KOLIBRI_CLOCK form, empty for none) as
// the child's clock. The child's script, dump and trace come from KOLIBRI_CHILD_SCRIPT,
// KOLIBRI_CHILD_DUMP and KOLIBRI_CHILD_TRACE. False when it cannot be started.
bool RunChild(const std::string& path, const std::string& tail, const std::string& clock,
              const ChildDisplay* display = nullptr);
