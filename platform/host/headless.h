// The headless host: virtual time, scripted input, trace and screen dumps.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

struct HeadlessOptions {
  std::string script;  // text of the input script
  uint64_t timeLimitMicros = 600ull * 1000000;
};

// Parses a script; on error returns nullptr and a message naming the line.
std::unique_ptr<Host> MakeHeadlessHost(const HeadlessOptions& options, std::string* error);
