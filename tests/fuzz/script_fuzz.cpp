// The headless host's script on any bytes: parsed, and when it parses, played to its end on a
// machine (moves, buttons, keys, typed text, Ctrl-Break) in virtual time. Shots and discs are
// left out of the play: they would write and read files the input names.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "host/headless/headless.h"
#include "platform/face.h"
#include "platform/machine.h"
#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (EnterScratchDirectory(), true);
  (void)started;
  std::string script(reinterpret_cast<const char*>(data), size);
  HeadlessOptions options;
  options.script = script;
  options.timeLimitMicros = 3600ull * 1000000;
  std::string error;
  if (!MakeHeadlessHost(options, &error)) {
    if (error.rfind("script line ", 0) != 0) std::abort();  // every refusal names its line
    return 0;
  }
  std::istringstream lines(script);
  std::string played;
  for (std::string line; std::getline(lines, line);) {
    size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos &&
        (line.compare(start, 4, "shot") == 0 || line.compare(start, 6, "insert") == 0)) {
      continue;
    }
    played += line + "\n";
  }
  options.script = played;
  std::unique_ptr<Host> host = MakeHeadlessHost(options, &error);
  if (!host) std::abort();  // less of a script that parsed parses
  PowerOn(host.get(), MachineSettings{});
  try {
    for (;;) host->Idle(kNever);
  } catch (const ProgramExit& exit) {
    if (exit.code != 124 && exit.code != 255) std::abort();
  }
  PowerOff();
  return 0;
}
