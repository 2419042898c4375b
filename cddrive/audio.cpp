#include "cddrive/audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace cd {

namespace {

void Le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 16-bit stereo 44100 Hz WAV file whose sizes are kept right after every write.
struct Capture final : AudioOut {
  int fd = -1;
  uint64_t bytes = 0;
  ~Capture() override {
    if (fd >= 0) close(fd);
  }
  bool Header() {
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                     ' ', 16,  0,   0,   0,  1, 0,   2,   0,   0,   0,   0,   0,   0,   0,
                     0,   0,   4,   0,   16, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    uint32_t data = bytes > 0xFFFFFFD3u ? 0xFFFFFFD3u : static_cast<uint32_t>(bytes);
    Le32(h + 4, 36 + data);
    Le32(h + 24, 44100);
    Le32(h + 28, 44100 * 4);
    Le32(h + 40, data);
    return pwrite(fd, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
  }
  void Write(const int16_t* samples, size_t frames) override {
    std::vector<uint8_t> b(frames * 4);
    for (size_t i = 0; i < frames * 2; ++i) {
      auto v = static_cast<uint16_t>(samples[i]);
      b[2 * i] = static_cast<uint8_t>(v);
      b[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    if (pwrite(fd, b.data(), b.size(), static_cast<off_t>(44 + bytes)) ==
        static_cast<ssize_t>(b.size())) {
      bytes += b.size();
      Header();
    }
  }
};

struct Speakers final : AudioOut {
  SDL_AudioDeviceID device = 0;
  ~Speakers() override {
    if (device) SDL_CloseAudioDevice(device);
    // The service's only use of SDL: all of it goes, the hints too.
    SDL_Quit();
  }
  void Write(const int16_t* samples, size_t frames) override {
    SDL_QueueAudio(device, samples, static_cast<Uint32>(frames * 4));
  }
  void Drop() override { SDL_ClearQueuedAudio(device); }
  // A second queued: the pump tops it up a few times a second, and a late wake-up is not heard.
  uint64_t LeadMicros() const override { return 1000000; }
};

struct Silence final : AudioOut {
  void Write(const int16_t*, size_t) override {}
};

}  // namespace

std::unique_ptr<AudioOut> OpenCapture(const std::string& path, std::string* error) {
  auto c = std::make_unique<Capture>();
  // Never emptied, waited on or written into unless it is a regular file: not a FIFO (no
  // waiting for a reader), not a device.
  c->fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  struct stat st;
  if ((c->fd < 0 && errno == ENXIO) ||
      (c->fd >= 0 && (fstat(c->fd, &st) != 0 || !S_ISREG(st.st_mode)))) {
    *error = "cannot write " + path + ": not a regular file";
    return nullptr;
  }
  if (c->fd < 0 || fcntl(c->fd, F_SETFL, 0) != 0 || ftruncate(c->fd, 0) != 0 || !c->Header()) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return c;
}

std::unique_ptr<AudioOut> OpenSpeakers(std::string* error) {
  // The service's own handling of SIGTERM, SIGINT and SIGHUP stays: SDL would take them over.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  auto s = std::make_unique<Speakers>();
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 8192;
  s->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!s->device) {
    *error = SDL_GetError();
    return nullptr;
  }
  SDL_PauseAudioDevice(s->device, 0);
  return s;
}

std::unique_ptr<AudioOut> OpenSilence() {
  return std::make_unique<Silence>();
}

}  // namespace cd
