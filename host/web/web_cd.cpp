#include "host/web/web_cd.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "cddrive/cue.h"
#include "cddrive/disc.h"
#include "cddrive/sound.h"
#include "platform/face.h"

// The page's side (web/index.html): Module.fetchDisc, Module.soundPrefetch, Module.soundOpen,
// Module.soundRead, Module.cdAudio, Module.cdDrop.
// The music disc beside the page into /issue/cd.
EM_ASYNC_JS(void, WebFetchDisc, (), { await Module.fetchDisc(); });
EM_JS(void, WebSoundPrefetch, (const char* path), { Module.soundPrefetch(UTF8ToString(path)); });
// Decodes the file (or takes what a prefetch decoded): its handle and frames, or -1 and the reason.
EM_ASYNC_JS(int, WebSoundOpen, (const char* path, double* frames, char* why, int whySize), {
  const r = await Module.soundOpen(UTF8ToString(path));
  if ('error' in r) {
    stringToUTF8(r.error, why, whySize);
    return -1;
  }
  HEAPF64[frames >> 3] = r.frames;
  return r.handle;
});
EM_JS(int, WebSoundRead, (int handle, double from, int frames, float* left, float* right), {
  return Module.soundRead(handle, from, frames, HEAPF32.subarray(left >> 2, (left >> 2) + frames),
                          HEAPF32.subarray(right >> 2, (right >> 2) + frames));
});
EM_JS(void, WebCdAudio, (const int16_t* samples, int frames),
      { Module.cdAudio(HEAP16.subarray(samples >> 1, (samples >> 1) + frames * 2), frames); });
EM_JS(void, WebCdDrop, (), { Module.cdDrop(); });

namespace cd {

namespace {

// A sound file the browser decoded, kept by the page as 44100 Hz channels of floats.
struct BrowserSound final : SoundFile {
  int handle = -1;
  uint64_t frames = 0;
  std::vector<float> left, right;
  uint32_t Sectors() const override {
    return static_cast<uint32_t>((frames + kFramesPerSector - 1) / kFramesPerSector);
  }
  void Read(uint32_t sector, uint32_t count, int16_t* out) override {
    size_t n = static_cast<size_t>(count) * kFramesPerSector;
    std::fill(out, out + n * 2, int16_t{0});
    left.assign(n, 0.0f);
    right.assign(n, 0.0f);
    double from = static_cast<double>(sector) * kFramesPerSector;
    int got = WebSoundRead(handle, from, static_cast<int>(n), left.data(), right.data());
    for (int i = 0; i < got; ++i) {
      out[2 * i] = SampleFromFloat(left[static_cast<size_t>(i)]);
      out[2 * i + 1] = SampleFromFloat(right[static_cast<size_t>(i)]);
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
  auto sound = std::make_unique<BrowserSound>();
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

constexpr uint64_t kLeadMicros = 600000;  // audio handed to the page ahead of the play
constexpr uint64_t kPumpMicros = 150000;  // how often it is topped up

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void WebDrive::Open() {
  if (opened_) return;
  opened_ = true;
  WebFetchDisc();
  // The sheet's sound files are decoded side by side while the disc is laid out.
  cd::CueSheet sheet;
  cd::CueError cueError;
  if (source_.size() > 4 && source_.compare(source_.size() - 4, 4, ".cue") == 0 &&
      cd::ParseCue(ReadText(source_), &sheet, &cueError)) {
    std::string dir = source_.substr(0, source_.find_last_of('/') + 1);
    for (const cd::CueFile& f : sheet.files) {
      std::string found = cd::FindFileNoCase(dir.empty() ? "." : dir, f.name);
      if (!found.empty()) WebSoundPrefetch(found.c_str());
    }
  }
  std::string error;
  std::shared_ptr<cd::Disc> disc = cd::OpenDiscSource(source_, &error);
  if (!error.empty()) std::fprintf(stderr, "kolibri-cd: %s\n", error.c_str());
  core_.Insert(disc, clock_());
}

CdStatus WebDrive::Disc(CdDiscInfo* info, bool* playing) {
  Open();
  return core_.Toc(clock_(), info, playing);
}

CdStatus WebDrive::Play(uint32_t start, uint32_t count, bool* playing) {
  Open();
  CdStatus status = core_.Play(clock_(), start, count, playing);
  Pump();
  return status;
}

CdStatus WebDrive::Stop(bool* playing) {
  Open();
  CdStatus status = core_.Stop(clock_(), playing);
  Pump();
  return status;
}

void WebDrive::Pump() {
  if (!opened_) return;
  uint64_t now = clock_();
  std::vector<int16_t> samples;
  for (;;) {
    cd::DriveCore::Chunk chunk = core_.Pull(now + kLeadMicros, cd::kSampleRate / 2);
    if (chunk.restarted) WebCdDrop();
    if (!chunk.disc) break;
    cd::ReadChunk(chunk, &samples);
    if (!samples.empty()) WebCdAudio(samples.data(), static_cast<int>(samples.size() / 2));
  }
  due_ = core_.Playing(now) ? now + kPumpMicros : kNever;
}
