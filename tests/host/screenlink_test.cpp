#include "host/core/screenlink.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "graphics/draw.h"
#include "graphics/framebuffer.h"
#include "host/core/frame.h"
#include "platform/vbios.h"
#include "platform/video.h"
#include "tests/support/eventually.h"
#include "tests/support/machine.h"

namespace {

using screenlink::CompanionScreen;
using screenlink::Message;
using screenlink::Packet;
using screenlink::Received;
using screenlink::WindowLink;

// Both ends of a link in one process: the test's machine is the companion's, `screen` is what
// the window would show of it.
struct Linked {
  CompanionScreen screen;
  WindowLink link;
  bool ok = false;
  Linked() {
    std::string error;
    ok = screen.Open(16667, 80, &error) && link.Attach(dup(screen.ChildEnd()), &error);
    EXPECT_TRUE(ok) << error;
    if (ok) screen.Watch(getpid(), [] {});
  }
  // The companion hands a frame over and the window takes it, as in the window host.
  bool Exchange() {
    if (!link.Publish()) return false;
    std::vector<Packet> packets;
    bool framed = Eventually(
        [&] {
          screen.Collect(&packets);
          return !packets.empty();
        },
        30);
    if (!framed || packets[0].type != Message::Frame) return false;
    screen.Accept();
    Packet taken;
    bool answered = Eventually(
        [&] { return screenlink::ReceivePacket(link.fd(), &taken) == Received::Packet; }, 30);
    if (!answered || taken.type != Message::Taken) return false;
    link.Taken();
    return true;
  }
};

// The frame a window draws of the companion's copy against one drawn of the card itself.
bool ShowsTheCard(CompanionScreen* screen, uint64_t micros) {
  Frame own, linked;
  own.Layout(1280, 960, Scaling::Sharp);
  linked.Layout(1280, 960, Scaling::Sharp);
  linked.Show(screen);
  FrameRect r;
  own.Update(micros, &r);
  linked.Update(micros, &r);
  return std::memcmp(own.pixels(), linked.pixels(), size_t{1280} * 960 * 4) == 0;
}

}  // namespace

// Each frame carries what the card shows, in every mode, and a window's frame kept from the
// copy draws only what changed and still equals one drawn from the card.
TEST(ScreenLink, FramesCarryWhatTheCardShows) {
  TestMachine machine;
  Linked l;
  ASSERT_TRUE(l.ok);
  const uint64_t t = 100000;
  Frame kept;
  kept.Layout(1280, 960, Scaling::Sharp);
  kept.Show(&l.screen);
  FrameRect r;

  // Text, with a cursor and a cell of its own.
  TextWrite((3 * kTextColumns + 7) * 2, 'K');
  TextWrite((3 * kTextColumns + 7) * 2 + 1, 0x1E);
  Int10h_SetCursorPosition(3, 8);
  ASSERT_TRUE(l.Exchange());
  EXPECT_EQ(l.screen.Display().kind, DisplayKind::Text);
  EXPECT_TRUE(ShowsTheCard(&l.screen, t));
  kept.Update(t, &r);

  // 640 x 480, with a DAC of its own; then one pixel, which is all that goes again.
  Int10h_VesaSetMode(0x101);
  uint8_t dac[768];
  for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(i * 7 % 64);
  Int10h_SetDacBlock(0, 256, dac);
  FillBox(10, 100, 630, 380, 5);
  ASSERT_TRUE(l.Exchange());
  EXPECT_EQ(l.screen.Display().width, 640);
  EXPECT_TRUE(ShowsTheCard(&l.screen, t));
  kept.Update(t, &r);
  const uint64_t compared = kept.counters().compared;
  PutPixel(300, 200, 15);
  ASSERT_TRUE(l.Exchange());
  EXPECT_TRUE(ShowsTheCard(&l.screen, t));
  ASSERT_TRUE(kept.Update(t, &r));
  EXPECT_LE(kept.counters().compared - compared, 2u);
  Frame fresh;
  fresh.Layout(1280, 960, Scaling::Sharp);
  fresh.Update(t, &r);
  EXPECT_EQ(std::memcmp(kept.pixels(), fresh.pixels(), size_t{1280} * 960 * 4), 0);

  // 320 x 200.
  Int10h_SetMode(0x13);
  FillOnCard(100 * 320, 9, 320 * 20);
  ASSERT_TRUE(l.Exchange());
  EXPECT_EQ(l.screen.Display().width, 320);
  EXPECT_TRUE(ShowsTheCard(&l.screen, t));
}

// The shared memory is the companion's only between "taken" and its next frame: nothing goes
// while the window holds it, and nothing at all when nothing changed.
TEST(ScreenLink, AFrameWaitsForTheWindowAndNothingChangedSendsNothing) {
  TestMachine machine;
  Linked l;
  ASSERT_TRUE(l.ok);
  ASSERT_TRUE(l.Exchange());
  EXPECT_FALSE(l.link.Changed());
  EXPECT_FALSE(l.link.Publish());
  Int10h_SetMode(0x13);
  EXPECT_TRUE(l.link.Changed());
  ASSERT_TRUE(l.link.Publish());
  EXPECT_FALSE(l.link.owned());
  FillOnCard(0, 3, 100);
  EXPECT_FALSE(l.link.Publish()) << "a frame went while the window held the memory";
  std::vector<Packet> packets;
  ASSERT_TRUE(Eventually(
      [&] {
        l.screen.Collect(&packets);
        return !packets.empty();
      },
      30));
  EXPECT_EQ(packets.size(), 1u);
}

// What the other side writes is checked: a display no card shows, a packet of no known shape,
// and picture memory that could be shrunk under the window.
TEST(ScreenLink, WhatThePeerSendsIsChecked) {
  const struct {
    uint8_t kind;
    int width, height;
    bool taken;
  } kDisplays[] = {{0, 640, 400, true},  {1, 640, 480, true},  {1, 320, 200, true},
                   {2, 640, 480, false}, {1, 641, 480, false}, {1, 640, 481, false},
                   {1, 0, 200, false},   {1, 65535, 1, false}};
  for (const auto& c : kDisplays) {
    uint8_t state[screenlink::kStateBytes] = {};
    state[2] = c.kind;
    state[3] = static_cast<uint8_t>(c.width);
    state[4] = static_cast<uint8_t>(c.width >> 8);
    state[5] = static_cast<uint8_t>(c.height);
    state[6] = static_cast<uint8_t>(c.height >> 8);
    DisplayState d;
    EXPECT_EQ(screenlink::DecodeDisplay(state, &d), c.taken) << c.width << "x" << c.height;
  }

  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  const std::vector<std::string> kMalformed = {std::string("\x05\x01\x02", 3),  // short
                                               std::string(9, '\x63')};         // unknown type
  for (const std::string& bytes : kMalformed) {
    ASSERT_EQ(send(ends[0], bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    Packet p;
    EXPECT_EQ(screenlink::ReceivePacket(ends[1], &p), Received::Closed);
  }
  Packet p;
  EXPECT_EQ(screenlink::ReceivePacket(ends[1], &p), Received::None);
  p.type = Message::Insert;
  p.text = std::string(screenlink::kMaxText + 1, 'x');
  EXPECT_FALSE(screenlink::SendPacket(ends[0], p));
  p.text = std::string(screenlink::kMaxText, 'x');
  ASSERT_TRUE(screenlink::SendPacket(ends[0], p));
  Packet got;
  ASSERT_EQ(screenlink::ReceivePacket(ends[1], &got), Received::Packet);
  EXPECT_EQ(got.text, p.text);
  close(ends[0]);
  EXPECT_EQ(screenlink::ReceivePacket(ends[1], &got), Received::Closed) << "the window is gone";
  close(ends[1]);

  // The picture memory handed to the companion keeps its size.
  CompanionScreen screen;
  std::string error;
  ASSERT_TRUE(screen.Open(16667, 80, &error)) << error;
  Packet welcome;
  int memory = -1;
  ASSERT_EQ(screenlink::ReceivePacket(screen.ChildEnd(), &welcome, &memory), Received::Packet);
  ASSERT_GE(memory, 0);
  EXPECT_EQ(welcome.type, Message::Welcome);
  EXPECT_NE(ftruncate(memory, 0), 0);
  EXPECT_EQ(errno, EPERM);
  close(memory);
}
