#include "host/core/program.h"

#include <cstdio>

#include "platform/face.h"

int RunAndReport(const char* name, void (*program)()) {
  const int code = RunProgram(program);
  if (RunTimeErrorCode() != 0) {
    std::fprintf(stderr, "%s: run-time error %d: %s\n", name, code,
                 *LastFailure() ? LastFailure() : "a device operation failed");
  }
  return code;
}
