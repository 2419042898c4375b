// The headless host: virtual time, scripted input, trace and screen dumps.
#pragma once

#include <memory>
#include <string>

#include "platform/face.h"

namespace cd {
struct ChangerDrive;
}

struct HeadlessOptions {
  std::string script;      // text of the input script
  std::string scriptPath;  // the file it came from, which no shot may replace
  uint64_t timeLimitMicros = 600ull * 1000000;
  cd::ChangerDrive* drive = nullptr;  // the CD-ROM drive, nullptr for none
  std::string startDirectory;         // what a relative shot's path is relative to
};

// Parses a script; on error returns nullptr and a message naming the line.
std::unique_ptr<Host> MakeHeadlessHost(const HeadlessOptions& options, std::string* error);
