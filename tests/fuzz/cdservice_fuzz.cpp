// The drive service's messages on any bytes: every packet answered with a reply that decodes,
// on a drive holding a small disc, inserts and ejects carried out as the service carries them
// out (on discs and things that are not discs beside the target); replies decoded as a client
// decodes them.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cddrive/protocol.h"
#include "cddrive/service.h"
#include "tests/fuzz/harness.h"

namespace {

// A disc of three short tracks, a sheet that cannot be read, and what is not a disc at all.
void Setup() {
  EnterScratchDirectory();
  WriteFile("disc.bin", std::string(2352 * 900, '\x11'));
  WriteFile(
      "disc.cue",
      "FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
      "TRACK 02 AUDIO\nFLAGS DCP PRE\nINDEX 01 00:04:00\nTRACK 03 AUDIO\nINDEX 01 00:08:00\n");
  WriteFile("bad.cue", "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 0:0\n");
  WriteFile("nothing.bin", "");
  std::filesystem::create_directory("folder");
  mkfifo("fifo", 0600);
}

// Paths that stay among the target's own files: no way out of its directory.
bool OwnPath(const std::string& path) {
  return path.empty() || (path[0] != '/' && path.find("..") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static cd::DriveState* state = [] {
    Setup();
    auto* s = new cd::DriveState;
    s->audioReady = true;
    std::string error;
    s->Insert("disc.cue", 0, &error);
    return s;
  }();
  static uint64_t now = 0;
  now += 40000;
  cd::Reply reply;
  cd::DecodeReply(data, size, &reply);
  cd::Request change;
  std::vector<uint8_t> answer = state->Answer(data, size, false, now, &change);
  if (answer.empty()) {
    // An insert or an eject, carried out as the service's loop and its reader do.
    if (change.op != cd::Op::Insert && change.op != cd::Op::Eject) std::abort();
    if (!OwnPath(change.path)) change.path = "disc.cue";
    std::string name = state->BeginInsert(change.path, now);
    std::string error;
    std::shared_ptr<cd::Disc> disc = cd::OpenDiscSource(name, &error);
    if (!disc && name != "empty" && error.empty()) std::abort();
    answer = state->FinishInsert(change.op, name, disc, error, now);
  }
  if (answer.size() > cd::kMaxReply || !cd::DecodeReply(answer.data(), answer.size(), &reply)) {
    std::abort();
  }
  // The audio output's side, as the service's pump pulls it.
  std::vector<int16_t> samples;
  cd::ReadChunk(state->drive.Pull(now, 4096), &samples);
  return 0;
}
