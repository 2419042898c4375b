// The disc around the music: the data track's sectors as a CD-ROM drive writes them, the
// tracks as FLAC files, and the CUE sheet that binds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace music {

// `sectors` MODE1/2352 sectors (sync, header, EDC, ECC) from the disc's first address on; the
// first holds a short note naming the disc's files.
std::vector<uint8_t> DataTrack(int sectors, const std::vector<std::string>& files);

// 16-bit stereo samples at 44 100 Hz as a FLAC file; false, with a line on stderr, on failure.
bool WriteFlac(const std::string& path, const std::vector<int16_t>& samples);

// A length in CD frames (75 a second) as mm:ss:ff.
std::string Msf(size_t frames75);

struct SheetTrack {
  std::string file, title;
};

// The CUE sheet: the data track from data.bin, then an audio track for each file.
std::string CueSheet(const std::vector<SheetTrack>& tracks);

}  // namespace music
