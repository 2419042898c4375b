// The drive's logic on a clock of the test's own: play ranges, status, stop, disc changes and
// the audio that output pulls.
#include <gtest/gtest.h>

#include "cddrive/client.h"
#include "cddrive/drive.h"
#include "tests/cddrive/discs.h"

namespace {

// Three audio tracks of 200, 300 and 100 sectors in one BIN.
std::shared_ptr<cd::Disc> SmallDisc(const ScratchDir& dir) {
  AppendBin(dir / "d.bin", 1, 200);
  AppendBin(dir / "d.bin", 2, 300);
  AppendBin(dir / "d.bin", 3, 100);
  dir.Write("d.cue",
            "FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
            "INDEX 01 00:02:50\nTRACK 03 AUDIO\nINDEX 01 00:06:50\n");
  std::string error;
  std::shared_ptr<cd::Disc> disc = cd::OpenCueDisc(dir / "d.cue", &error);
  EXPECT_TRUE(disc) << error;
  return disc;
}

constexpr uint64_t kSecond = 1000000;

TEST(DriveCore, PlaysARangeInRealTimeAndEndsByItself) {
  ScratchDir dir;
  cd::DriveCore drive;
  bool playing = true;
  CdDiscInfo toc;
  EXPECT_EQ(drive.Toc(0, &toc, &playing), CdStatus::NoDisc);
  EXPECT_EQ(drive.Play(0, 150, 100, &playing), CdStatus::NoDisc);
  EXPECT_FALSE(playing);
  drive.Insert(SmallDisc(dir), 0);
  ASSERT_EQ(drive.Toc(0, &toc, &playing), CdStatus::Ready);
  EXPECT_EQ(toc.tracks[3].start, 650u);
  EXPECT_EQ(toc.leadOut, 750u);
  // Two seconds from track 2's start.
  EXPECT_EQ(drive.Play(10 * kSecond, 350, 150, &playing), CdStatus::Ready);
  EXPECT_TRUE(playing);
  EXPECT_TRUE(drive.Playing(10 * kSecond + 1999999));
  EXPECT_EQ(drive.Position(11 * kSecond), 425u);
  EXPECT_FALSE(drive.Playing(12 * kSecond));
  EXPECT_EQ(drive.Position(20 * kSecond), 500u);
  // A range past the lead-out is cut to the disc.
  drive.Play(30 * kSecond, 675, 1000, &playing);
  EXPECT_TRUE(drive.Playing(30 * kSecond + 999999));
  EXPECT_FALSE(drive.Playing(31 * kSecond));
  drive.Play(40 * kSecond, 800, 10, &playing);
  EXPECT_FALSE(playing);
}

TEST(DriveCore, StopStopsAndOutputGetsExactlyWhatPlayed) {
  ScratchDir dir;
  cd::DriveCore drive;
  drive.Insert(SmallDisc(dir), 0);
  bool playing;
  drive.Play(0, 650, 100, &playing);
  std::vector<int16_t> all, part;
  for (uint64_t t = 0; t < 3 * kSecond; t += 7919) {
    cd::ReadChunk(drive.Pull(t, 4096), &part);
    all.insert(all.end(), part.begin(), part.end());
  }
  EXPECT_EQ(all, TrackSamples(3, 100));
  // In whole sectors, each chunk begins where the last ended, on a sector's start.
  drive.Play(4 * kSecond, 650, 100, &playing);
  all.clear();
  for (uint64_t t = 4 * kSecond; t < 7 * kSecond; t += 7919) {
    cd::DriveCore::Chunk c = drive.Pull(t, 4096, true);
    if (c.disc) {
      EXPECT_EQ(c.fromSample % cd::kFramesPerSector, 0u);
      EXPECT_EQ(c.toSample % cd::kFramesPerSector, 0u);
    }
    cd::ReadChunk(c, &part);
    all.insert(all.end(), part.begin(), part.end());
  }
  EXPECT_EQ(all, TrackSamples(3, 100));

  drive.Play(5 * kSecond, 150, 600, &playing);
  cd::DriveCore::Chunk c = drive.Pull(5 * kSecond, 4096);
  EXPECT_TRUE(c.restarted);
  EXPECT_EQ(drive.Stop(5 * kSecond + 500000, &playing), CdStatus::Ready);
  EXPECT_FALSE(playing);
  EXPECT_FALSE(drive.Playing(5 * kSecond + 500001));
  all.clear();
  for (uint64_t t = 5 * kSecond; t < 8 * kSecond; t += 10000) {
    c = drive.Pull(t, 4096);
    cd::ReadChunk(c, &part);
    all.insert(all.end(), part.begin(), part.end());
  }
  // Half a second of track 1, nothing after the stop.
  std::vector<int16_t> half = TrackSamples(1, 200);
  half.resize(cd::kSampleRate);
  EXPECT_EQ(all, half);

  // Ejecting stops the play; the drive then has no disc.
  drive.Play(10 * kSecond, 150, 600, &playing);
  drive.Insert(nullptr, 11 * kSecond);
  EXPECT_FALSE(drive.Playing(11 * kSecond));
  CdDiscInfo toc;
  EXPECT_EQ(drive.Toc(11 * kSecond, &toc, &playing), CdStatus::NoDisc);
  EXPECT_TRUE(drive.Pull(12 * kSecond, 4096).restarted);
  EXPECT_FALSE(drive.Pull(13 * kSecond, 4096).disc);
}

}  // namespace

namespace {

TEST(LocalDrive, RunsOnTheMachinesClockAndChangesDiscs) {
  ScratchDir dir;
  SmallDisc(dir);
  uint64_t now = 0;
  std::string error;
  cd::LocalDrive drive(
      dir / "d.cue", [&now] { return now; }, &error);
  EXPECT_EQ(error, "");
  CdDiscInfo toc;
  bool playing;
  ASSERT_EQ(drive.Disc(&toc, &playing), CdStatus::Ready);
  EXPECT_EQ(toc.last, 3);
  drive.Play(150, 75, &playing);
  EXPECT_TRUE(playing);
  now = 999999;
  drive.Disc(&toc, &playing);
  EXPECT_TRUE(playing);
  now = 1000000;
  drive.Disc(&toc, &playing);
  EXPECT_FALSE(playing) << "a second of play ends a second on the machine's clock";
  drive.Eject();
  EXPECT_EQ(drive.Disc(&toc, &playing), CdStatus::NoDisc);
  EXPECT_TRUE(drive.Insert("", &error)) << error;
  EXPECT_EQ(drive.Disc(&toc, &playing), CdStatus::Ready);
  EXPECT_FALSE(drive.Insert(dir / "missing.cue", &error));
  EXPECT_EQ(error, "missing.cue: cannot open the sheet: No such file or directory");
  EXPECT_EQ(drive.Disc(&toc, &playing), CdStatus::NoDisc);
}

}  // namespace
