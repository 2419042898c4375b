// The native process entry of every program: settings from the environment, the window or the
// headless host, the run.
#pragma once

// Runs `program` on a virtual PC with the host that KOLIBRI_HOST names; returns the exit code.
int RunOnHost(int argc, char** argv, const char* title, void (*program)());
