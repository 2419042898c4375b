// Programs started for the window tests: the X server, the programs in their windows, and the
// X tools that look at them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/eventually.h"

// Whether `program` is on the search path.
bool Have(const char* program);
// Starts `words` with the test's environment less its KOLIBRI_*, DISPLAY and XDG_CONFIG_HOME
// and what `extraEnv` names anew (so that only what `extraEnv` names counts), standard output
// to /dev/null, errors to `log`.
pid_t Start(const std::vector<std::string>& words, const std::vector<std::string>& extraEnv,
            const std::string& log = "/dev/null");
// Ends a started program and waits for it.
void Stop(pid_t pid);
// An X server with a screen of `screen` (width x height x depth) on a display number that no
// other X server holds, answering clients when this returns (-1 when none did, after a few
// tries).
pid_t StartXvfb(std::string* display, const std::string& screen = "1400x1100x24");
// A window manager (openbox, icewm) on `display`, running once it has taken the screen (-1
// when it did not within a generous time, or ended).
pid_t StartWindowManager(const std::string& program, const std::string& display);
// The exit code of `pid` once it has ended (-2 for a signal), or -1 when it is still running
// after `seconds`.
int WaitForExit(pid_t pid, double seconds);
// What a shell command prints.
std::string Output(const std::string& command);
