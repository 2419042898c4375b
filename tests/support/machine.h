// A virtual PC on the headless host for in-process tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/machine.h"

struct TestMachineOptions {
  std::string script;            // headless input script
  MachineSettings settings;      // VESA, mouse, clock, command tail
  std::string directory;         // current directory for the test (created, emptied)
  CdDrive* drive = nullptr;      // the CD-ROM drive behind MSCDEX; none: no extension
  std::function<void()> onPoll;  // called at every poll point, to watch the machine as it runs
  uint64_t timeLimitMicros = 0;  // the machine's time before it is ended; 0: the host's own
};

// Powers the machine on for the life of the object, in a fresh temporary directory.
class TestMachine {
 public:
  explicit TestMachine(const TestMachineOptions& options = {});
  ~TestMachine();
  const std::string& directory() const { return directory_; }
  // Writes a file into the test's directory.
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;

 private:
  std::unique_ptr<Host> host_, headless_;
  std::string directory_, previous_;
};

// Writes into the card's memory at a linear address through the window at A000h, as a program
// does, and leaves the window on the bank it showed.
void StoreOnCard(uint32_t address, const void* bytes, size_t count);
void FillOnCard(uint32_t address, uint8_t value, size_t count);

// Runs `body` and returns the exit code it ended with, or -1 when it returned.
template <typename F>
int ExitCodeOf(F&& body) {
  try {
    body();
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return -1;
}
