#include "platform/machine.h"

#include <cstdarg>
#include <cstdio>

namespace {

Host* attached = nullptr;
MachineSettings settings;
std::FILE* traceFile = nullptr;

// Unchanged queries in a row before the machine idles until something can change.
constexpr int kSpinLimit = 8;
int spinCount = 0;
uint64_t spinWake = kNever;
// Progress noted, and as it stood at the last poll.
uint64_t progress = 0, progressAtLastPoll = 0;
char lastFailure[320] = "";
int runTimeError = 0;

}  // namespace

void AttachHost(Host* host, const MachineSettings& s) {
  attached = host;
  settings = s;
  spinCount = 0;
  spinWake = kNever;
  lastFailure[0] = 0;
  runTimeError = 0;
  if (traceFile) std::fclose(traceFile);
  traceFile = nullptr;
  if (!settings.tracePath.empty()) traceFile = std::fopen(settings.tracePath.c_str(), "we");
}

void DetachHost() {
  if (traceFile) std::fclose(traceFile);
  traceFile = nullptr;
  attached = nullptr;
}

Host& CurrentHost() {
  return *attached;
}
const MachineSettings& Settings() {
  return settings;
}

uint64_t MachineMicros() {
  return attached->Micros();
}

void PollPoint(bool changed, uint64_t nextChange) {
  attached->Poll();
  if (changed || progress != progressAtLastPoll) {
    progressAtLastPoll = progress;
    spinCount = 0;
    spinWake = kNever;
    return;
  }
  if (nextChange < spinWake) spinWake = nextChange;
  if (++spinCount >= kSpinLimit) {
    uint64_t wake = spinWake;
    spinCount = 0;
    spinWake = kNever;
    attached->Idle(wake);
  }
}

void NoteProgress() {
  ++progress;
}

void SpendTime(uint64_t micros) {
  attached->Spend(micros);
}

void Trace(const char* format, ...) {
  if (!traceFile) return;
  std::fprintf(traceFile, "T=%llu ", static_cast<unsigned long long>(attached->Micros() / 1000));
  va_list args;
  va_start(args, format);
  std::vfprintf(traceFile, format, args);
  va_end(args);
  std::fputc('\n', traceFile);
  std::fflush(traceFile);
}

void EndProgram(int code) {
  Trace("exit %d", code);
  throw ProgramExit{code};
}

void RunTimeError(int code) {
  runTimeError = code;
  EndProgram(code);
}

void NoteFailure(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(lastFailure, sizeof lastFailure, format, args);
  va_end(args);
}

int RunTimeErrorCode() {
  return runTimeError;
}
const char* LastFailure() {
  return lastFailure;
}
