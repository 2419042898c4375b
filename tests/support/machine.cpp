#include "tests/support/machine.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "host/headless/headless.h"
#include "platform/face.h"
#include "platform/video.h"

namespace fs = std::filesystem;

namespace {

// The headless host with a drive of the test's choosing.
struct DriveHost final : Host {
  Host* inner;
  CdDrive* drive;
  std::function<void()> onPoll;
  DriveHost(Host* h, CdDrive* d, std::function<void()> p)
      : inner(h), drive(d), onPoll(std::move(p)) {}
  uint64_t Micros() override { return inner->Micros(); }
  void Poll() override {
    inner->Poll();
    if (onPoll) onPoll();
  }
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

TestMachine::TestMachine(const TestMachineOptions& options) {
  HeadlessOptions headless;
  headless.script = options.script;
  if (options.timeLimitMicros) headless.timeLimitMicros = options.timeLimitMicros;
  std::string error;
  headless_ = MakeHeadlessHost(headless, &error);
  if (!headless_) throw std::runtime_error(error);
  host_ = std::make_unique<DriveHost>(headless_.get(), options.drive, options.onPoll);
  previous_ = fs::current_path().string();
  char pattern[] = "/tmp/kolibri-test-XXXXXX";
  directory_ = mkdtemp(pattern);
  fs::current_path(directory_);
  PowerOn(host_.get(), options.settings);
}

TestMachine::~TestMachine() {
  PowerOff();
  fs::current_path(previous_);
  std::error_code ec;
  fs::remove_all(directory_, ec);
}

void TestMachine::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(directory_ + "/" + name, std::ios::binary);
  out << bytes;
}

std::string TestMachine::ReadFile(const std::string& name) const {
  std::ifstream in(directory_ + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

template <typename Write>
void ThroughTheWindow(uint32_t address, size_t count, Write write) {
  const uint32_t shown = Display.bank;
  while (count > 0) {
    const uint32_t offset = address % kBankSize;
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, kBankSize - offset));
    ShowBank(address / kBankSize);
    write(offset, n);
    address += n;
    count -= n;
  }
  ShowBank(shown);
}

}  // namespace

void StoreOnCard(uint32_t address, const void* bytes, size_t count) {
  const auto* from = static_cast<const uint8_t*>(bytes);
  ThroughTheWindow(address, count, [&](uint32_t offset, uint32_t n) {
    WindowStore(offset, from, n);
    from += n;
  });
}

void FillOnCard(uint32_t address, uint8_t value, size_t count) {
  ThroughTheWindow(address, count,
                   [&](uint32_t offset, uint32_t n) { WindowFill(offset, value, n); });
}
