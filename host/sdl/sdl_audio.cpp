// The window host's audio: the speaker's square tone, queued ahead.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "host/sdl/sdl_parts.h"

namespace {

constexpr int kAudioRate = 44100;
constexpr int16_t kAudioLevel = 2400;

}  // namespace

// The device opens at the first tone: the sound libraries take their time to look for a sound
// server and a card, which the start need not wait for.
void SdlAudio::Open() {
  enabled = true;
}

void SdlAudio::OpenDevice() {
  // The sound libraries say in many lines of their own that there is no sound card; one line
  // of ours says it instead.
  std::fflush(stderr);
  int saved = dup(2);
  if (std::FILE* null = std::fopen("/dev/null", "we")) {
    dup2(fileno(null), 2);
    std::fclose(null);
  }
  if (Sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    device = Sdl.SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (saved >= 0) {
    dup2(saved, 2);
    close(saved);
  }
  if (device) {
    Sdl.SDL_PauseAudioDevice(device, 0);
  } else {
    std::fprintf(stderr, "kolibrimag: no sound device; running without sound\n");
  }
}

void SdlAudio::Close() {
  if (device) Sdl.SDL_CloseAudioDevice(device);
  device = 0;
}

void SdlAudio::Tone(uint32_t hz) {
  if (!device && enabled && !tried && hz) {
    tried = true;
    OpenDevice();
  }
  if (!device) return;
  if (hz != toneHz) Sdl.SDL_ClearQueuedAudio(device);
  toneHz = hz;
  TopUp();
}

void SdlAudio::Silence() {
  toneHz = 0;
  if (device) Sdl.SDL_ClearQueuedAudio(device);
}

namespace {

// A square wave of `hz` into `samples`, from `*phase` on.
void Square(int16_t* samples, size_t count, uint32_t hz, int16_t level, double* phase) {
  double step = static_cast<double>(hz) / kAudioRate;
  for (size_t i = 0; i < count; ++i) {
    samples[i] = *phase < 0.5 ? level : static_cast<int16_t>(-level);
    *phase += step;
    *phase -= std::floor(*phase);
  }
}

}  // namespace

void SdlAudio::Beep(uint32_t hz, uint32_t micros) {
  if (!device && enabled && !tried) {
    tried = true;
    OpenDevice();
  }
  if (!device || paused) return;
  const int16_t level = mute ? 0 : static_cast<int16_t>(kAudioLevel * volume / 100);
  std::vector<int16_t> beep(static_cast<size_t>(uint64_t{kAudioRate} * micros / 1000000));
  double phase = 0;
  Square(beep.data(), beep.size(), hz, level, &phase);
  Sdl.SDL_ClearQueuedAudio(device);
  Sdl.SDL_QueueAudio(device, beep.data(), static_cast<uint32_t>(beep.size() * sizeof(int16_t)));
  TopUp();
}

void SdlAudio::TopUp() {
  if (!device || !toneHz || paused) return;
  const int16_t level = mute ? 0 : static_cast<int16_t>(kAudioLevel * volume / 100);
  const uint32_t want = kAudioRate / 10 * sizeof(int16_t);  // 100 ms ahead
  int16_t chunk[kAudioRate / 100];                          // 10 ms
  while (Sdl.SDL_GetQueuedAudioSize(device) < want) {
    Square(chunk, std::size(chunk), toneHz, level, &tonePhase);
    if (Sdl.SDL_QueueAudio(device, chunk, sizeof chunk) != 0) break;
  }
}
