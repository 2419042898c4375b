// A real drive's path through libcdio, tested with libcdio's own BIN/CUE driver: the table of
// contents and the audio agree with our reader's.
#include <gtest/gtest.h>

#include "tests/cddrive/discs.h"

namespace {

// Opens one image with both readers and compares tables and samples. The file has 300 + 320 + 400
// = 1020 sectors, so the lead-out is 1170. Track 2's first 150 sectors are its pause.
TEST(CdioDisc, AnImageThroughLibcdioReadsAsOurReaderReadsIt) {
  ScratchDir dir;
  AppendBin(dir / "mixed.bin", 0, 300, 2352, true);
  AppendBin(dir / "mixed.bin", 2, 320);
  AppendBin(dir / "mixed.bin", 3, 400);
  dir.Write("mixed.cue",
            "FILE \"mixed.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
            "  TRACK 02 AUDIO\r\n    INDEX 00 00:04:00\r\n    INDEX 01 00:06:00\r\n"
            "  TRACK 03 AUDIO\r\n    INDEX 01 00:08:20\r\n");
  std::string error;
  auto ours = cd::OpenCueDisc(dir / "mixed.cue", &error);
  ASSERT_TRUE(ours) << error;
  auto theirs = cd::OpenCdioDisc(dir / "mixed.cue", true, &error);
  ASSERT_TRUE(theirs) << error;
  EXPECT_EQ(theirs->toc.first, ours->toc.first);
  EXPECT_EQ(theirs->toc.last, ours->toc.last);
  EXPECT_EQ(theirs->toc.leadOut, ours->toc.leadOut);
  for (int t = 1; t <= 3; ++t) {
    EXPECT_EQ(theirs->toc.tracks[t].start, ours->toc.tracks[t].start) << t;
    EXPECT_EQ(theirs->toc.tracks[t].control, ours->toc.tracks[t].control) << t;
  }
  // A fixed number, so that two readers with the same error do not pass: INDEX 01 at 00:06:00 is
  // sector 450, plus 150.
  EXPECT_EQ(ours->toc.tracks[2].start, 600u);
  uint32_t from = ours->toc.tracks[2].start, n = ours->toc.leadOut - from;
  std::vector<int16_t> a(n * cd::kSamplesPerSector), b(a.size());
  ours->ReadAudio(from, n, a.data());
  theirs->ReadAudio(from, n, b.data());
  EXPECT_TRUE(a == b);
  std::vector<int16_t> three = TrackSamples(3, 400);
  // Track 3 is the last 400 of the 570 sectors read. Comparing it with the generated samples shows
  // that the audio is right and not merely equal.
  EXPECT_TRUE(
      std::equal(three.begin(), three.end(), b.end() - static_cast<ptrdiff_t>(three.size())));

  // A missing sheet and a device that is no CD drive both give no disc.
  EXPECT_FALSE(cd::OpenCdioDisc(dir / "none.cue", true, &error));
  EXPECT_FALSE(cd::OpenCdioDisc("/dev/null", false, &error));
}

}  // namespace
