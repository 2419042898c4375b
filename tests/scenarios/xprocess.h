// Programs started for the window tests: the X server, the programs in their windows, and the
// X tools that look at them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Whether `program` is on the search path.
bool Have(const char* program);
// Starts `words` with the test's environment less its KOLIBRI_*, DISPLAY and XDG_CONFIG_HOME
// (so that only what `extraEnv` names counts), standard output to /dev/null, errors to `log`.
pid_t Start(const std::vector<std::string>& words, const std::vector<std::string>& extraEnv,
            const std::string& log = "/dev/null");
// Ends a started program and waits for it.
void Stop(pid_t pid);
// An X server on a display number, from `base` on, that no other X server on the machine holds.
pid_t StartXvfb(int base, std::string* display);
// What a shell command prints.
std::string Output(const std::string& command);
