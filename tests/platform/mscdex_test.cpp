#include "platform/mscdex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/intr.h"
#include "tests/support/cddrive.h"
#include "tests/support/machine.h"

namespace {

uint16_t Word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Request headers and control blocks as a program lays them out in its memory.
struct Requests {
  FarBlock header = AllocateFar(26), block = AllocateFar(12);

  uint16_t Send(uint16_t drive = kMscdexFirstDrive) {
    RegisterBlock r;
    r.ax = 0x1510;
    r.es = header.segment;
    r.bx = header.offset;
    r.cx = drive;
    Intr(0x2F, r);
    return Word(header.bytes + 3);
  }
  uint16_t Ioctl(uint8_t code, uint8_t track = 0, uint16_t count = 7) {
    std::memset(header.bytes, 0, 26);
    std::memset(block.bytes, 0, 12);
    uint8_t h[26] = {26, 0, 3};
    h[14] = static_cast<uint8_t>(block.offset);
    h[15] = static_cast<uint8_t>(block.offset >> 8);
    h[16] = static_cast<uint8_t>(block.segment);
    h[17] = static_cast<uint8_t>(block.segment >> 8);
    h[18] = static_cast<uint8_t>(count);
    std::memcpy(header.bytes, h, sizeof h);
    block.bytes[0] = code;
    block.bytes[1] = track;
    return Send();
  }
  uint16_t Play(uint32_t start, uint32_t count) {
    uint8_t h[22] = {22, 0, 0x84};
    h[13] = 1;
    h[14] = static_cast<uint8_t>(start % 75);
    h[15] = static_cast<uint8_t>(start / 75 % 60);
    h[16] = static_cast<uint8_t>(start / 4500);
    for (int i = 0; i < 4; ++i) h[18 + i] = static_cast<uint8_t>(count >> (8 * i));
    std::memcpy(header.bytes, h, sizeof h);
    return Send();
  }
  uint16_t Command(uint8_t command, uint8_t length = 13) {
    std::memset(header.bytes, 0, 26);
    header.bytes[0] = length;
    header.bytes[2] = command;
    return Send();
  }
};

std::vector<std::string> CdTrace(const TestMachine& machine) {
  std::vector<std::string> lines;
  std::string text = machine.ReadFile("trace.txt");
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    size_t space = line.find(' ');
    if (line.compare(space + 1, 3, "cd ") == 0) lines.push_back(line.substr(space + 1));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

TestMachineOptions WithDrive(FakeDrive* drive) {
  TestMachineOptions options;
  options.drive = drive;
  options.settings.tracePath = "trace.txt";
  return options;
}

TEST(Mscdex, InstallCheckAndVersion) {
  {
    FakeDrive drive;
    TestMachine machine(WithDrive(&drive));
    RegisterBlock r;
    r.ax = 0x1500;
    Intr(0x2F, r);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 3);
    r = RegisterBlock{};
    r.ax = 0x150C;
    Intr(0x2F, r);
    EXPECT_EQ(r.bx, 0x0217);
  }
  {
    // Without the extension nothing answers.
    TestMachine machine;
    RegisterBlock r;
    r.ax = 0x1500;
    r.cx = 7;
    Intr(0x2F, r);
    EXPECT_EQ(r.bx, 0);
    EXPECT_EQ(r.cx, 7);
  }
  {
    // An extension older than 2.0 does not know the version call.
    FakeDrive drive;
    TestMachineOptions options = WithDrive(&drive);
    options.settings.mscdexVersion = 0x0102;
    TestMachine machine(options);
    RegisterBlock r;
    r.ax = 0x150C;
    Intr(0x2F, r);
    EXPECT_EQ(r.bx, 0);
  }
}

TEST(Mscdex, AudioDiscAndTrackInfoInTheControlBlock) {
  FakeDrive drive;
  drive.Load({Msf(0, 2, 0), Msf(3, 10, 20), Msf(7, 0, 0)}, Msf(10, 0, 0));
  drive.disc.tracks[2].control = 0x40;
  TestMachine machine(WithDrive(&drive));
  Requests q;
  EXPECT_EQ(q.Ioctl(10), 0x0100);
  const uint8_t disc[8] = {10, 1, 3, 0, 0, 10, 0, 0};
  EXPECT_EQ(std::memcmp(q.block.bytes, disc, 8), 0);
  EXPECT_EQ(q.Ioctl(11, 2, 11), 0x0100);
  const uint8_t track[8] = {11, 2, 20, 10, 3, 0, 0x40, 0};
  EXPECT_EQ(std::memcmp(q.block.bytes, track, 8), 0);
  EXPECT_EQ(q.Ioctl(11, 3, 11), 0x0100);
  EXPECT_EQ(q.block.bytes[4], 7);
  // A track the disc does not have.
  EXPECT_EQ(q.Ioctl(11, 4, 11), 0x8108);
  EXPECT_EQ(CdTrace(machine), (std::vector<std::string>{"cd info 10 0100", "cd info 11 2 0100",
                                                        "cd info 11 3 0100", "cd info 11 4 8108"}));
}

TEST(Mscdex, PlayAndStopAudio) {
  FakeDrive drive;
  drive.Load({Msf(0, 2, 0), Msf(3, 10, 20), Msf(7, 0, 0)}, Msf(10, 0, 0));
  TestMachine machine(WithDrive(&drive));
  Requests q;
  EXPECT_EQ(q.Play(Msf(7, 0, 0), 30730), 0x0300);
  EXPECT_EQ(drive.playStart, Msf(7, 0, 0));
  // A range past the lead-out plays to the end of the disc.
  EXPECT_EQ(drive.playCount, Msf(3, 0, 0));
  EXPECT_EQ(q.Ioctl(10), 0x0300);  // busy while audio plays
  EXPECT_EQ(q.Command(0x85), 0x0100);
  EXPECT_EQ(drive.stops, 1);
  EXPECT_EQ(q.Ioctl(10), 0x0100);
  EXPECT_EQ(q.Play(Msf(10, 0, 0), 75), 0x8108);  // the lead-out is not on the disc
  EXPECT_EQ(drive.plays, 1);
  EXPECT_EQ(CdTrace(machine), (std::vector<std::string>{
                                  "cd play 07:00.00 30730 0300", "cd info 10 0300", "cd stop 0100",
                                  "cd info 10 0100", "cd play 10:00.00 75 8108"}));
}

TEST(Mscdex, ErrorStatusWords) {
  FakeDrive drive;
  drive.Load({Msf(0, 2, 0)}, Msf(1, 0, 0));
  TestMachine machine(WithDrive(&drive));
  Requests q;
  const struct {
    const char* what;
    uint16_t (*send)(Requests&);
    uint16_t status;
  } cases[] = {
      {"unknown command", [](Requests& r) { return r.Command(0x80, 26); }, 0x8103},
      {"unknown control code", [](Requests& r) { return r.Ioctl(1); }, 0x8103},
      {"header too short", [](Requests& r) { return r.Command(0x84, 13); }, 0x8105},
      {"transfer count too short", [](Requests& r) { return r.Ioctl(10, 0, 3); }, 0x8105},
      {"not a CD-ROM drive", [](Requests& r) { return r.Send(2); }, 0x8101},
  };
  for (const auto& c : cases) EXPECT_EQ(c.send(q), c.status) << c.what;

  drive.hasDisc = false;
  EXPECT_EQ(q.Ioctl(10), 0x8102);
  EXPECT_EQ(q.Play(Msf(0, 2, 0), 75), 0x8102);
  drive.reachable = false;
  EXPECT_EQ(q.Ioctl(10), 0x8102);
  EXPECT_EQ(q.Command(0x85), 0x8102);
}

TEST(Mscdex, APollingLoopTakesTheMachinesTime) {
  FakeDrive drive;
  drive.hasDisc = false;
  TestMachine machine(WithDrive(&drive));
  Requests q;
  uint64_t before = MachineMicros();
  for (int i = 0; i < 100; ++i) q.Ioctl(10);
  // Each request costs the drive's time, and the same answer over and over lets it idle.
  EXPECT_GE(MachineMicros() - before, 100 * kCdRequestMicros + 200000);
}

}  // namespace
