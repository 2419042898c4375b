// The data track's sector coding, the FLAC writer and the CUE sheet.
#include "issue/music/disc.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "issue/music/synth.h"

namespace music {

namespace {

// The tables of the sectors' checksum (EDC) and parity (ECC).
uint32_t kEdcTable[256];
uint8_t kEccF[256], kEccB[256];

void InitCdTables() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t edc = i;
    for (int k = 0; k < 8; ++k) edc = (edc >> 1) ^ (edc & 1 ? 0xD8018001u : 0);
    kEdcTable[i] = edc;
    uint8_t f = static_cast<uint8_t>((i << 1) ^ (i & 0x80 ? 0x11D : 0));
    kEccF[i] = f;
    kEccB[i ^ f] = static_cast<uint8_t>(i);
  }
}

void EccBlock(const uint8_t* src, int majorCount, int minorCount, int majorMult, int minorInc,
              uint8_t* dest) {
  const int size = majorCount * minorCount;
  for (int major = 0; major < majorCount; ++major) {
    int index = (major >> 1) * majorMult + (major & 1);
    uint8_t a = 0, b = 0;
    for (int minor = 0; minor < minorCount; ++minor) {
      uint8_t v = src[index];
      index += minorInc;
      if (index >= size) index -= size;
      a ^= v;
      b ^= v;
      a = kEccF[a];
    }
    a = kEccB[kEccF[a] ^ b];
    dest[major] = a;
    dest[major + majorCount] = a ^ b;
  }
}

uint8_t Bcd(int v) {
  return static_cast<uint8_t>((v / 10) * 16 + v % 10);
}

}  // namespace

std::vector<uint8_t> DataTrack(int sectors, const std::vector<std::string>& files) {
  InitCdTables();
  std::string text =
      "KOLIBRIMAG 06 - ZENEI LEMEZ\r\n"
      "A Kolibrimag 06-os szamanak sajat zeneje, sajat szintetizatorral keszult.\r\n";
  for (const std::string& file : files) text += file + "\r\n";
  std::vector<uint8_t> out(static_cast<size_t>(sectors) * 2352, 0);
  for (int lba = 0; lba < sectors; ++lba) {
    uint8_t* s = &out[static_cast<size_t>(lba) * 2352];
    s[0] = 0;
    std::memset(s + 1, 0xFF, 10);
    s[11] = 0;
    int address = lba + 150;  // the two-second lead-in before the first track
    s[12] = Bcd(address / (60 * 75));
    s[13] = Bcd(address / 75 % 60);
    s[14] = Bcd(address % 75);
    s[15] = 1;
    if (lba == 0) std::memcpy(s + 16, text.data(), std::min<size_t>(text.size(), 2048));
    uint32_t edc = 0;
    for (int i = 0; i < 2064; ++i) edc = (edc >> 8) ^ kEdcTable[(edc ^ s[i]) & 0xFF];
    for (int i = 0; i < 4; ++i) s[2064 + i] = static_cast<uint8_t>(edc >> (8 * i));
    EccBlock(s + 12, 86, 24, 2, 86, s + 2076);   // P parity
    EccBlock(s + 12, 52, 43, 86, 88, s + 2248);  // Q parity
  }
  return out;
}

bool WriteFlac(const std::string& path, const std::vector<int16_t>& samples) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) {
    std::fprintf(stderr, "mkmusic: %s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  double level = 0.5;  // compression: quick, still small
  sf_command(f, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
  sf_count_t frames = static_cast<sf_count_t>(samples.size() / 2);
  bool ok = sf_writef_short(f, samples.data(), frames) == frames;
  sf_close(f);
  return ok;
}

std::string Msf(size_t frames75) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02zu:%02zu:%02zu", frames75 / (60 * 75), frames75 / 75 % 60,
                frames75 % 75);
  return buf;
}

std::string CueSheet(const std::vector<SheetTrack>& tracks) {
  std::string cue =
      "REM Kolibrimag 06 - a szám saját zenéje\r\n"
      "PERFORMER \"Kolibrimag\"\r\n"
      "TITLE \"Kolibrimag 06\"\r\n"
      "FILE \"data.bin\" BINARY\r\n"
      "  TRACK 01 MODE1/2352\r\n"
      "    INDEX 01 00:00:00\r\n";
  for (size_t i = 0; i < tracks.size(); ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%02zu", i + 2);
    cue += std::string("FILE \"") + tracks[i].file + "\" WAVE\r\n";
    cue += std::string("  TRACK ") + number + " AUDIO\r\n";
    cue += std::string("    TITLE \"") + tracks[i].title + "\"\r\n";
    if (i == 0) cue += "    PREGAP 00:02:00\r\n";
    cue += "    INDEX 01 00:00:00\r\n";
  }
  return cue;
}

}  // namespace music
