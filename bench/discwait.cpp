// korong in a window, waiting for a disc in a drive that never gets one: the loop that asks the
// drive as fast as its requests return. With the word "none" there is no extension and it waits
// for a key instead, the reference. bench/disc-wait-cpu measures what each costs.
#include <cstdio>
#include <memory>
#include <string>

#include "cdaudio/korong.h"
#include "host/sdl/sdl.h"
#include "platform/cdrom.h"
#include "platform/face.h"

namespace {

struct EmptyDrive final : CdDrive {
  CdStatus Disc(CdDiscInfo*, bool* playing) override {
    *playing = false;
    return CdStatus::NoDisc;
  }
  CdStatus Play(uint32_t, uint32_t, bool* playing) override { return Disc(nullptr, playing); }
  CdStatus Stop(bool* playing) override { return Disc(nullptr, playing); }
};

// The window host with that drive behind MSCDEX.
struct WithDrive final : Host {
  Host* inner;
  CdDrive* drive;
  WithDrive(Host* h, CdDrive* d) : inner(h), drive(d) {}
  uint64_t Micros() override { return inner->Micros(); }
  void Poll() override { inner->Poll(); }
  void Idle(uint64_t until) override { inner->Idle(until); }
  void Spend(uint64_t micros) override { inner->Spend(micros); }
  void Tone(uint32_t hz) override { inner->Tone(hz); }
  void Silence() override { inner->Silence(); }
  std::FILE* OpenFile(const std::string& path, bool write, int* error, uint64_t* size) override {
    return inner->OpenFile(path, write, error, size);
  }
  bool ListFolder(const std::string& folder, std::vector<std::string>* names) override {
    return inner->ListFolder(folder, names);
  }
  int CloseFile(std::FILE* stream, bool keep) override { return inner->CloseFile(stream, keep); }
  bool Execute(const std::string& path, const std::string& tail) override {
    return inner->Execute(path, tail);
  }
  void Ended(int code) override { inner->Ended(code); }
  CdDrive* Drive() override { return drive; }
};

}  // namespace

int main(int argc, char** argv) {
  SdlOptions options;
  options.title = "Korong";
  options.sound = false;
  std::string error;
  std::unique_ptr<Host> window = MakeSdlHost(options, &error);
  if (!window) {
    std::fprintf(stderr, "discwait: %s\n", error.c_str());
    return 125;
  }
  EmptyDrive drive;
  bool none = argc > 1 && std::string(argv[1]) == "none";
  WithDrive host(window.get(), none ? nullptr : &drive);
  PowerOn(&host, MachineSettings{});
  int code = 0;
  try {
    Korong();
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  PowerOff();
  return code;
}
