// The run of a program on a powered machine, the same in every host: run to its end, and a line
// for the user after a run-time error (the program itself says nothing, as on DOS).
#pragma once

// Runs `program` and returns its exit code; `name` starts the line on standard error.
int RunAndReport(const char* name, void (*program)());
