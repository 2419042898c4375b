/*
 * Tests the CD module's address arithmetic, its track table and the raw requests it sends to the
 * driver. The table test runs against a fake drive with a described disc; the request tests
 * install RecordingDriver, which stores what arrives in sent and makes up answers from answerFirst
 * and answerLast. The module keeps its state in globals, so those tests call ZeroModule before
 * CdInit, and the disc information must be read before BuildTrackTable.
 */
#include "cdaudio/cdrequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/cdaudio/module.h"
#include "tests/support/cddrive.h"
#include "tests/support/machine.h"

namespace {

RedBookAddress A(int minute, int second, int frame) {
  RedBookAddress a;
  a.minute = static_cast<uint8_t>(minute);
  a.second = static_cast<uint8_t>(second);
  a.frame = static_cast<uint8_t>(frame);
  return a;
}

bool Same(const RedBookAddress& a, const RedBookAddress& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(CdRequests, AddressConversions) {
  // A second has 75 frames, so two minutes are 2 * 60 * 75 = 9000.
  EXPECT_EQ(MsfToFrames(A(2, 0, 0)), 9000);
  EXPECT_TRUE(Same(FramesToMsf(9000), A(2, 0, 0)));
  // The last frame before a minute is full: 59 * 75 + 74 = 4499.
  EXPECT_TRUE(Same(FramesToMsf(4499), A(0, 59, 74)));
  // 45000 - 14270 = 30730, the same length that the play request is tested with further down.
  EXPECT_EQ(MsfToFrames(A(10, 0, 0)) - MsfToFrames(A(3, 10, 20)), 30730);
  RedBookAddress withReserved = A(1, 1, 1);
  withReserved.reserved = 9;
  // 4500 + 75 + 1 = 4576: the reserved byte must not enter the sum.
  EXPECT_EQ(MsfToFrames(withReserved), 4576);
  // The minute keeps its low 8 bits.
  EXPECT_EQ(FramesToMsf(256 * 4500 + 75).minute, 0);
}

// A track ends where the next one starts, and the last ends at the lead-out; a length is end minus
// start. Track 2 of the first case runs from 3:10.20 to 7:00.00, which is 31500 - 14270 = 17230
// frames or 3:49.55.
struct TableCase {
  const char* what;
  std::vector<uint32_t> starts;
  uint8_t first;
  uint32_t leadOut;
  std::vector<RedBookAddress> ends, lengths;  // tracks first..first+n-1
};

TEST(CdRequests, TrackTableFromTheDisc) {
  const TableCase cases[] = {
      {"three tracks",
       {Msf(0, 2, 0), Msf(3, 10, 20), Msf(7, 0, 0)},
       1,
       Msf(10, 0, 0),
       {A(3, 10, 20), A(7, 0, 0), A(10, 0, 0)},
       {A(3, 8, 20), A(3, 49, 55), A(3, 0, 0)}},
      {"first track 3",
       {Msf(0, 2, 0), Msf(1, 2, 0)},
       3,
       Msf(2, 0, 0),
       {A(1, 2, 0), A(2, 0, 0)},
       {A(1, 0, 0), A(0, 58, 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDrive drive;
    drive.disc.first = c.first;
    for (size_t i = 0; i < c.starts.size(); ++i) drive.disc.tracks[c.first + i].start = c.starts[i];
    drive.disc.last = static_cast<uint8_t>(c.first + c.starts.size() - 1);
    drive.disc.leadOut = c.leadOut;
    TestMachineOptions options;
    options.drive = &drive;
    TestMachine machine(options);
    ZeroModule();
    CdInit();
    EXPECT_EQ(CdDriveNumber, 3);
    CdGetDiscInfo(&DiscInfo);
    EXPECT_EQ(RequestStatus, 0x0100);
    BuildTrackTable();
    for (size_t i = 0; i < c.starts.size(); ++i) {
      const TrackEntry& e = TrackTable[c.first + i];
      EXPECT_EQ(e.number, c.first + i);
      EXPECT_TRUE(Same(e.end, c.ends[i])) << i;
      EXPECT_TRUE(Same(TrackLengths[c.first + i], c.lengths[i])) << i;
    }
    // Entries below the disc's first track must keep the zeros from ZeroModule.
    for (int t = 1; t < c.first; ++t) {
      EXPECT_EQ(TrackTable[t].number, 0);
      EXPECT_TRUE(Same(TrackLengths[t], RedBookAddress{}));
    }
  }
}

// A driver of the test's own in INT 2Fh: it keeps what the module sent and answers for a disc
// of `last` tracks from `first`.
struct Sent {
  uint16_t cx;
  std::vector<uint8_t> header, block;
};
std::vector<Sent> sent;
uint8_t answerFirst = 1, answerLast = 3;

// Answers two CD-ROM calls: AX 1500h reports one drive, numbered 4, and 1510h takes a device
// request whose header is at ES:BX. Other calls are declined with false.
bool RecordingDriver(RegisterBlock& r) {
  if (r.ax == 0x1500) {
    r.bx = 1;
    r.cx = 4;
    return true;
  }
  if (r.ax != 0x1510) return false;
  uint8_t* h = FarPointer(r.es, r.bx, 26);
  // Byte 0 of a header is its own length, so just that many bytes are kept: 26 for IOCTL, 22 for
  // play and 13 for stop.
  Sent s{r.cx, std::vector<uint8_t>(h, h + h[0]), {}};
  // Command 3 is IOCTL input. The control block's offset is in bytes 14-15, its segment in 16-17
  // and its size in 18, low bytes first.
  if (h[2] == 3) {
    uint8_t* b = FarPointer(static_cast<uint16_t>(h[16] | h[17] << 8),
                            static_cast<uint16_t>(h[14] | h[15] << 8), h[18]);
    // The two request bytes are saved before the answer is written, since the disc answer
    // overwrites byte 1.
    s.block.assign(b, b + 2);
    if (b[0] == 10) {
      b[1] = answerFirst;
      b[2] = answerLast;
      b[3] = 0, b[4] = 0, b[5] = 60, b[6] = 0;  // lead-out 60:00.00
    } else {
      b[2] = 0, b[3] = 0, b[4] = b[1], b[5] = 0;  // track t at t:00.00
      b[6] = 0;
    }
  }
  // Together these bytes form the status word 0x0100, the done bit, which RequestStatus is later
  // expected to hold.
  h[3] = 0x00;
  h[4] = 0x01;
  sent.push_back(s);
  return true;
}

TEST(CdRequests, HeadersAndControlBlocksAsSent) {
  TestMachine machine;
  InstallMultiplexHandler(RecordingDriver);
  ZeroModule();
  sent.clear();
  CdInit();
  EXPECT_EQ(CdDriveNumber, 4);
  DiscRecord disc;
  CdGetDiscInfo(&disc);
  TrackEntry entry;
  CdGetTrackInfo(2, &entry);
  CdAudioPlay(A(3, 10, 20), 30730);
  CdAudioStop();
  ASSERT_EQ(sent.size(), 4u);
  for (const auto& s : sent) EXPECT_EQ(s.cx, 4);

  auto ioctl = [](uint8_t count) {
    std::vector<uint8_t> h(26, 0);
    h[0] = 26, h[2] = 3, h[18] = count;
    return h;
  };
  // The transfer address is the module's own block; the rest is fixed.
  std::vector<uint8_t> disc0 = sent[0].header, track0 = sent[1].header;
  // The block's address depends on where the module's memory lies, so it is zeroed in both headers
  // before comparing.
  for (int i = 14; i < 18; ++i) disc0[i] = track0[i] = 0;
  EXPECT_EQ(disc0, ioctl(7));
  EXPECT_EQ(sent[0].block[0], 10);
  EXPECT_EQ(track0, ioctl(11));
  EXPECT_EQ(sent[1].block, (std::vector<uint8_t>{11, 2}));
  EXPECT_NE(sent[0].header[16] | sent[0].header[17], 0);  // a real segment
  std::vector<uint8_t> play = sent[2].header;
  for (int i = 5; i < 13; ++i) play[i] = 0;  // reserved, not filled in
  // Byte 13 selects Red Book addressing. The start 3:10.20 follows as frame, second, minute and a
  // zero, then the length 30730 = 0x780A with its low byte first.
  EXPECT_EQ(play, (std::vector<uint8_t>{22, 0, 0x84, 0,  0,  0, 0, 0,    0,    0, 0,
                                        0,  0, 1,    20, 10, 3, 0, 0x0A, 0x78, 0, 0}));
  std::vector<uint8_t> stop = sent[3].header;
  for (int i = 5; i < 13; ++i) stop[i] = 0;
  EXPECT_EQ(stop, (std::vector<uint8_t>{13, 0, 0x85, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(disc.firstTrack, 1);
  EXPECT_EQ(disc.leadOut.minute, 60);
  EXPECT_EQ(entry.number, 2);
  EXPECT_EQ(entry.start.minute, 2);
  EXPECT_EQ(RequestStatus, 0x0100);
}

// With last track 120 the requests stop at 99. With first track 5 and last track 4 there is
// nothing to ask for, so no track request may be sent.
TEST(CdRequests, TrackCountsTheTablesCannotHold) {
  TestMachine machine;
  InstallMultiplexHandler(RecordingDriver);
  struct {
    uint8_t first, last;
    size_t trackRequests;
  } cases[] = {{1, 120, 99}, {5, 4, 0}};
  for (const auto& c : cases) {
    ZeroModule();
    answerFirst = c.first;
    answerLast = c.last;
    CdInit();
    CdGetDiscInfo(&DiscInfo);
    // Drops the disc information request, leaving just the track requests to be counted.
    sent.clear();
    BuildTrackTable();
    EXPECT_EQ(sent.size(), c.trackRequests);
    if (c.last > 99) {
      EXPECT_EQ(TrackTable[99].number, 99);
      // The driver places track t at t:00.00, so track 98 ends at 99:00.00 and lasts one minute.
      EXPECT_TRUE(Same(TrackTable[98].end, A(99, 0, 0)));
      EXPECT_TRUE(Same(TrackLengths[98], A(1, 0, 0)));
    } else {
      // Only the last track's end is written.
      EXPECT_TRUE(Same(TrackTable[c.last].end, A(60, 0, 0)));
      EXPECT_TRUE(Same(TrackLengths[c.last], RedBookAddress{}));
      EXPECT_EQ(TrackTable[c.first].number, 0);
    }
  }
  // Puts the shared answers back to their defaults so that other tests don't depend on the order
  // of running.
  answerFirst = 1;
  answerLast = 3;
}

}  // namespace
