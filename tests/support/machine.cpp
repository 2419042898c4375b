#include "tests/support/machine.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/host/headless.h"
#include "platform/pc.h"

namespace fs = std::filesystem;

TestMachine::TestMachine(const TestMachineOptions& options) {
  HeadlessOptions headless;
  headless.script = options.script;
  std::string error;
  host_ = MakeHeadlessHost(headless, &error);
  if (!host_) throw std::runtime_error(error);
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
