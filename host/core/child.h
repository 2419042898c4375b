// Starting a companion program as a child process and waiting for it.
#pragma once

#include <sys/types.h>

#include <cstdint>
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
// KOLIBRI_CHILD_DUMP and KOLIBRI_CHILD_TRACE. With `childMicros` the child tells the virtual
// time it ran (a headless child; 0 when it did not say); with `display` it shows in a window
// of the parent's. False when it cannot be started.
bool RunChild(const std::string& path, const std::string& tail, const std::string& clock,
              uint64_t* childMicros = nullptr, const ChildDisplay* display = nullptr);

// A headless child's side: the virtual time it ran, to the parent that asked for it.
void TellParentMicros(uint64_t micros);
