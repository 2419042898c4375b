// The process entry of every program: settings from the environment, the host, the run.
#pragma once

// Runs `program` on a virtual PC with the host that KOLIBRI_HOST names; returns the exit code.
int RunOnHost(int argc, char** argv, const char* title, void (*program)());
