// A disc in the drive: its table of contents and its audio, from a CUE sheet with its files or
// from a real drive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cdrom.h"

namespace cd {

// One sector of audio: 588 stereo frames of 16-bit samples at 44100 Hz.
constexpr uint32_t kFramesPerSector = 588;
constexpr uint32_t kSamplesPerSector = kFramesPerSector * 2;
constexpr uint32_t kSampleRate = 44100;
// The last address a disc can have: 99:59.74.
constexpr uint32_t kMaxDiscFrames = 99 * 4500 + 59 * 75 + 74;
// The most sectors a file is taken to hold: far more than a disc, and few enough to add up.
constexpr uint32_t kMaxFileSectors = 1u << 28;

struct Disc {
  virtual ~Disc() = default;
  // Reads `sectors` sectors of audio from the disc address `frame`, kSamplesPerSector samples
  // each, interleaved left and right; silence where the disc holds no audio.
  virtual void ReadAudio(uint32_t frame, uint32_t sectors, int16_t* out) = 0;
  CdDiscInfo toc;
};

// Opens a CUE sheet and its files. On failure returns nullptr and an error that names the
// sheet, the line and the reason. `warnings` receives what plays but looks wrong.
std::unique_ptr<Disc> OpenCueDisc(const std::string& path, std::string* error,
                                  std::vector<std::string>* warnings = nullptr);

// A real drive through libcdio, or any image libcdio opens itself (`image` = a CUE sheet read
// by libcdio's own BIN/CUE driver instead of ours).
std::unique_ptr<Disc> OpenCdioDisc(const std::string& device, bool image, std::string* error);

// What KOLIBRI_CD names (or what is dropped on the window): a CUE sheet, a device, "empty"
// (nullptr with no error), or a lone image: a BIN or ISO of one data track, a sound file or raw
// audio sectors as one audio track, or whatever the sheet of its name beside it says.
std::unique_ptr<Disc> OpenDiscSource(const std::string& source, std::string* error,
                                     std::vector<std::string>* warnings = nullptr);

// Opens a file for reading without ever waiting on one that is not a regular file (a FIFO or
// device put in its place): the descriptor and its size, or -1 with `notFile` telling a file
// of another kind from one that cannot be opened (errno).
int OpenRegularForReading(const std::string& path, uint64_t* size, bool* notFile);

// The file a sheet names, found relative to `dir` with names compared without regard to case
// where the exact name is missing; empty when there is none.
std::string FindFileNoCase(const std::string& dir, const std::string& name);

}  // namespace cd
