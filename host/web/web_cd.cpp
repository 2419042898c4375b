#include "host/web/web_cd.h"

#include <emscripten.h>

#include <cstdio>
#include <vector>

#include "cddrive/disc.h"
#include "cddrive/sound.h"
#include "platform/face.h"

// The page's side (host/web/index.html, host/web/disc.js): Module.loadDisc, Module.soundOpen,
// Module.soundRead, Module.pageHidden, Module.cdAudio, Module.cdDrop.
// The page's music disc: its sheet and a stand-in for each of its files into /issue/cd.
EM_ASYNC_JS(void, WebLoadDisc, (), { await Module.loadDisc(); });
// A sound file of the page's disc: its handle and frames, or -1 and the reason.
EM_JS(int, WebSoundOpen, (const char* path, double* frames, char* why, int whySize), {
  const r = Module.soundOpen(UTF8ToString(path));
  if ('error' in r) {
    stringToUTF8(r.error, why, whySize);
    return -1;
  }
  HEAPF64[frames >> 3] = r.frames;
  return r.handle;
});
// Interleaved 16-bit frames from `from`, when the page has them decoded (1), else 0.
EM_JS(int, WebSoundRead, (int handle, double from, int frames, int16_t* out), {
  return Module.soundRead(handle, from, frames, HEAP16.subarray(out >> 1, (out >> 1) + frames * 2))
             ? 1
             : 0;
});
EM_JS(int, WebPageHidden, (), { return Module.pageHidden() ? 1 : 0; });
EM_JS(void, WebCdAudio, (const int16_t* samples, int frames),
      { Module.cdAudio(HEAP16.subarray(samples >> 1, (samples >> 1) + frames * 2), frames); });
EM_JS(void, WebCdDrop, (), { Module.cdDrop(); });

namespace {

// Whether a read since this was last cleared found its audio still on its way.
bool audioMissing = false;

}  // namespace

namespace cd {

namespace {

// A sound file of the page's disc: its length known from the disc's list, its audio decoded by
// the page a stretch at a time.
struct PageSound final : SoundFile {
  int handle = -1;
  uint64_t frames = 0;
  uint32_t Sectors() const override {
    return static_cast<uint32_t>((frames + kFramesPerSector - 1) / kFramesPerSector);
  }
  void Read(uint32_t sector, uint32_t count, int16_t* out) override {
    double from = static_cast<double>(sector) * kFramesPerSector;
    if (!WebSoundRead(handle, from, static_cast<int>(count * kFramesPerSector), out)) {
      audioMissing = true;
    }
  }
};

}  // namespace

std::unique_ptr<SoundFile> OpenSoundFile(const std::string& path, std::string* why) {
  double frames = 0;
  char reason[256] = "";
  int handle = WebSoundOpen(path.c_str(), &frames, reason, sizeof reason);
  if (handle < 0) {
    *why = reason;
    return nullptr;
  }
  auto sound = std::make_unique<PageSound>();
  sound->handle = handle;
  sound->frames = static_cast<uint64_t>(frames);
  return sound;
}

// A page has no drives of its own to read.
std::unique_ptr<Disc> OpenCdioDisc(const std::string& device, bool, std::string* error) {
  *error = device + ": no CD-ROM drives in the browser";
  return nullptr;
}

}  // namespace cd

namespace {

// Audio handed to the page ahead of the play: more in a background tab, where the browser
// wakes the page's timers only about once a second.
constexpr uint64_t kLeadMicros = 600000;
constexpr uint64_t kHiddenLeadMicros = 4000000;
constexpr uint64_t kPumpMicros = 150000;  // how often it is topped up
constexpr uint64_t kWaitMicros = 50000;   // how often the page is asked for audio on its way

}  // namespace

void WebDrive::Open() {
  if (opened_) return;
  opened_ = true;
  WebLoadDisc();
  std::string error;
  std::shared_ptr<cd::Disc> disc = cd::OpenDiscSource(source_, &error);
  if (!error.empty()) std::fprintf(stderr, "kolibri-cd: %s\n", error.c_str());
  core_.Insert(disc, Now());
}

void WebDrive::Resume() {
  if (!held_) return;
  behind_ = clock_() - heldAt_;
  held_ = false;
}

// A PLAY or STOP: what was pulled and not handed on is stale.
void WebDrive::Restart() {
  Resume();
  pending_ = {};
  queueStart_ = Now();
  queued_ = 0;
}

CdStatus WebDrive::Disc(CdDiscInfo* info, bool* playing) {
  Open();
  return core_.Toc(Now(), info, playing);
}

CdStatus WebDrive::Play(uint32_t start, uint32_t count, bool* playing) {
  Open();
  Restart();
  CdStatus status = core_.Play(Now(), start, count, playing);
  Pump();
  return status;
}

CdStatus WebDrive::Stop(bool* playing) {
  Open();
  Restart();
  CdStatus status = core_.Stop(Now(), playing);
  Pump();
  return status;
}

void WebDrive::Pump() {
  if (!opened_) return;
  std::vector<int16_t> samples;
  for (;;) {
    if (!pending_.disc) {
      const uint64_t lead = WebPageHidden() ? kHiddenLeadMicros : kLeadMicros;
      cd::DriveCore::Chunk chunk = core_.Pull(Now() + lead, cd::kSampleRate / 2);
      if (chunk.restarted) WebCdDrop();
      if (!chunk.disc) break;
      pending_ = chunk;
    }
    audioMissing = false;
    cd::ReadChunk(pending_, &samples);
    if (audioMissing) {
      // The drive waits where the audio handed on runs out, until the page has the rest.
      const uint64_t heard = queueStart_ + queued_ * 1000000 / cd::kSampleRate;
      if (!held_ && Now() >= heard) {
        heldAt_ = Now();
        held_ = true;
      }
      break;
    }
    Resume();
    const auto frames = static_cast<int>(samples.size() / 2);
    if (frames > 0) WebCdAudio(samples.data(), frames);
    queued_ += static_cast<uint64_t>(frames);
    pending_ = {};
  }
  const uint64_t wall = clock_();
  due_ = pending_.disc ? wall + kWaitMicros : core_.Playing(Now()) ? wall + kPumpMicros : kNever;
}
