// The drive service's messages on any bytes: every packet answered with a reply that decodes,
// on a drive holding a small disc; replies decoded as a client decodes them.
#include <cstdint>
#include <vector>

#include "cddrive/protocol.h"
#include "cddrive/service.h"

namespace {

// Three tracks of silence, with nothing behind them to read.
struct SilentDisc final : cd::Disc {
  SilentDisc() {
    toc.first = 1;
    toc.last = 3;
    toc.tracks[1] = {150, 0x40};
    toc.tracks[2] = {900, 0};
    toc.tracks[3] = {2000, 0};
    toc.leadOut = 3000;
  }
  void ReadAudio(uint32_t, uint32_t sectors, int16_t* out) override {
    std::fill(out, out + sectors * cd::kSamplesPerSector, int16_t{0});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static cd::DriveState* state = [] {
    auto* s = new cd::DriveState;
    s->drive.Insert(std::make_shared<SilentDisc>(), 0);
    return s;
  }();
  static uint64_t now = 0;
  now += 40000;
  cd::Reply reply;
  cd::DecodeReply(data, size, &reply);
  cd::Request request;
  // Inserting opens files by path: only the decoder sees those.
  if (cd::DecodeRequest(data, size, false, &request) == cd::Result::Ready &&
      (request.op == cd::Op::Insert || request.op == cd::Op::Eject)) {
    return 0;
  }
  std::vector<uint8_t> answer = state->Answer(data, size, false, now);
  if (!cd::DecodeReply(answer.data(), answer.size(), &reply)) std::abort();
  // The audio output's side, as the service's pump pulls it.
  std::vector<int16_t> samples;
  cd::ReadChunk(state->drive.Pull(now, 4096), &samples);
  return 0;
}
