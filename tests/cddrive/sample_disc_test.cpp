// The sample issue's music disc as the drive reads it: a data track, then six audio tracks of
// eight minutes or more in all, with real data sectors and audio that is neither silent nor
// clipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "cddrive/disc.h"

namespace {

const std::string kCdDir = std::string(KOLIBRI_ISSUE_DIR) + "/cd";

TEST(SampleDisc, DataTrackThenSixAudioTracksOfEightMinutes) {
  std::string error;
  std::vector<std::string> warnings;
  auto disc = cd::OpenCueDisc(kCdDir + "/disc.cue", &error, &warnings);
  ASSERT_TRUE(disc) << error;
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  const CdDiscInfo& toc = disc->toc;
  EXPECT_EQ(toc.first, 1);
  ASSERT_EQ(toc.last, 7);
  EXPECT_EQ(toc.tracks[1].start, 150u);
  EXPECT_EQ(toc.tracks[1].control & 0x40, 0x40);
  // 300 data sectors, then the two-second pause before the first audio track.
  EXPECT_EQ(toc.tracks[2].start, 150u + 300 + 150);
  for (int t = 2; t <= 7; ++t) EXPECT_EQ(toc.tracks[t].control & 0x40, 0) << t;
  EXPECT_GE(toc.leadOut - toc.tracks[2].start, 8u * 60 * 75);

  // Each audio track sounds: a second from its middle is loud but below full scale.
  for (int t = 2; t <= 7; ++t) {
    uint32_t end = t < 7 ? toc.tracks[t + 1].start : toc.leadOut;
    uint32_t middle = (toc.tracks[t].start + end) / 2;
    std::vector<int16_t> pcm(75 * cd::kSamplesPerSector);
    disc->ReadAudio(middle, 75, pcm.data());
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(int{s}));
    EXPECT_GT(peak, 3000) << "track " << t;
    EXPECT_LT(peak, 32767) << "track " << t;
  }
}

// The checksum a CD-ROM drive checks on every MODE1 sector (bytes 0-2063, stored at 2064).
uint32_t Edc(const uint8_t* data, int n) {
  uint32_t edc = 0;
  for (int i = 0; i < n; ++i) {
    edc ^= data[i];
    for (int k = 0; k < 8; ++k) edc = (edc >> 1) ^ (edc & 1 ? 0xD8018001u : 0);
  }
  return edc;
}

TEST(SampleDisc, DataSectorsHaveSyncHeaderAndChecksum) {
  std::ifstream in(kCdDir + "/data.bin", std::ios::binary);
  std::vector<uint8_t> bin((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bin.size(), 300u * 2352);
  auto bcd = [](int v) { return static_cast<uint8_t>(v / 10 * 16 + v % 10); };
  for (int lba = 0; lba < 300; ++lba) {
    SCOPED_TRACE(lba);
    const uint8_t* s = &bin[lba * 2352];
    EXPECT_EQ(s[0], 0x00);
    EXPECT_TRUE(std::all_of(s + 1, s + 11, [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(s[11], 0x00);
    int address = lba + 150;
    EXPECT_EQ(s[12], bcd(address / 4500));
    EXPECT_EQ(s[13], bcd(address / 75 % 60));
    EXPECT_EQ(s[14], bcd(address % 75));
    EXPECT_EQ(s[15], 1);  // mode 1
    uint32_t stored = s[2064] | s[2065] << 8 | s[2066] << 16 | uint32_t(s[2067]) << 24;
    EXPECT_EQ(stored, Edc(s, 2064));
  }
}

}  // namespace
