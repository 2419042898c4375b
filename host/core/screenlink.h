// A companion's screen in the window of the program that started it, as the one screen of DOS
// was shared. The companion stays a program of its own: its host hands what its card shows to
// the parent through shared memory and its speaker through a socket, and the parent sends the
// window's input back. Messages go one a packet over a Unix socket pair; the shared memory is
// the companion's to write until it sends "frame", then the parent's to read until it answers
// "taken", so that neither ever reads what the other is writing.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/core/render.h"
#include "platform/face.h"

namespace screenlink {

// Names the companion's end of the socket, a descriptor it inherits.
constexpr char kVariable[] = "KOLIBRI_DISPLAY_FD";

enum class Message : uint8_t {
  // To the companion.
  // With the shared memory's descriptor; a = the window's refresh in microseconds, b = its
  // sound's level in percent plus one (0: none; a muted window's level is 0).
  Welcome = 1,
  Taken = 2,   // the shared memory is the companion's again
  Move = 3,    // a = x, b = y on the companion's screen
  Button = 4,  // a = the button's bit (1 left, 2 right), b = 1 pressed, 0 released
  Key = 5,     // a = a key word for the BIOS buffer
  Break = 6,   // Ctrl-Break
  Close = 7,   // the window was closed
  Pause = 8,   // the machine's time stands still until Resume
  Resume = 9,
  Insert = 10,  // text = a disc to put in the drive; empty: out and in again
  Volume = 11,  // a = the window's sound's level in percent, for the drive's music
  // To the parent.
  Frame = 32,  // the shared memory holds what the card shows now
  Tone = 33,   // a = the speaker's frequency
  Silence = 34,
  Beep = 35,  // a = the beep's frequency, b = how long it lasts in microseconds
};

struct Packet {
  Message type = Message::Taken;
  uint32_t a = 0, b = 0;
  std::string text;
};

constexpr size_t kMaxText = 4096;

// Sends one packet, with a descriptor to pass along (or -1); false when the other end is gone.
bool SendPacket(int fd, const Packet& packet, int passFd = -1);

enum class Received { Packet, None, Closed };
// One packet without waiting: None when nothing waits, Closed when the other end has gone or
// sent what no packet is. A descriptor that came with it goes to `*passed` (-1 for none; any
// descriptor is closed when `passed` is null).
Received ReceivePacket(int fd, Packet* packet, int* passed = nullptr);

// The picture in shared memory: bytes only, so that nothing one side writes can be a value the
// other may not read.
constexpr size_t kPictureBytes = 640 * 480;
constexpr size_t kPictureBlocks = kPictureBytes >> kVideoBlockShift;
constexpr size_t kStateBytes = 12;
struct SharedScreen {
  uint8_t state[kStateBytes];  // the display's mode, kind, size and cursor (EncodeDisplay)
  uint8_t dac[kDacBytes];
  uint8_t text[kTextBufferBytes];
  uint8_t changed[kPictureBlocks];  // 1 for a block of `memory` written since the last frame
  uint8_t memory[kPictureBytes];
};

void EncodeDisplay(const DisplayState& display, uint8_t* state);
// False for a state no card shows (a picture larger than the shared memory holds).
bool DecodeDisplay(const uint8_t* state, DisplayState* display);

// The companion's side of the link.
class WindowLink {
 public:
  ~WindowLink();
  // Takes the socket the parent gave and waits (a few seconds at most) for its welcome; false
  // with the reason when `fd` is no such socket. The descriptor is kept from the companion's
  // own children.
  bool Attach(int fd, std::string* error);
  int fd() const { return fd_; }
  uint64_t refreshMicros() const { return refresh_; }
  // The window's sound level at the welcome, or -1.
  int volume() const { return volume_; }
  // Whether the card shows anything that the last frame did not.
  bool Changed() const;
  // Hands what changed to the parent when the shared memory is the companion's; true when a
  // frame went.
  bool Publish();
  // The parent has taken the last frame.
  void Taken() { owned_ = true; }
  bool owned() const { return owned_; }
  bool Send(const Packet& packet) { return SendPacket(fd_, packet); }

 private:
  int fd_ = -1;
  SharedScreen* shared_ = nullptr;
  uint64_t refresh_ = 16667;
  int volume_ = -1;
  bool owned_ = true;
  bool first_ = true;
  uint64_t since_ = 0;  // the card's stamp just after the last frame
  uint8_t state_[kStateBytes] = {};
  uint8_t dac_[kDacBytes] = {};
  uint8_t text_[kTextBufferBytes] = {};
};

// The parent's side: the socket pair and the shared memory for one companion's run, and a copy
// of what the companion showed last, which the window draws as it draws its own card.
class CompanionScreen final : public CardSource {
 public:
  CompanionScreen();
  ~CompanionScreen() override;
  // Makes the socket pair and the shared memory and says welcome with the window's refresh and
  // sound level (percent); false with the reason.
  bool Open(uint64_t refreshMicros, int volume, std::string* error);
  // The companion's end, for it to inherit.
  int ChildEnd() const { return childEnd_; }
  // Once the companion runs: the parent's copy of its end is closed, and a thread of the
  // link's own watches the socket and the companion's process (`pid`), calling `wake` when
  // packets wait or the companion has gone.
  void Watch(pid_t pid, std::function<void()> wake);
  // The packets that came since the last call, in order; true once the companion has gone
  // (its process ended or its end of the socket closed).
  bool Collect(std::vector<Packet>* packets);
  // A frame: copies what changed from the shared memory and answers "taken".
  void Accept();
  bool Send(const Packet& packet);

  const DisplayState& Display() const override { return display_; }
  const uint8_t* Dac() const override { return dac_; }
  const uint8_t* Text() const override { return text_; }
  const uint8_t* Memory() const override { return memory_.data(); }
  uint64_t Look() override { return ++stamp_; }
  uint64_t LastWrite() const override { return lastWrite_; }
  bool WrittenSince(size_t from, size_t length, uint64_t since) const override;

 private:
  struct Watcher;
  int parentEnd_ = -1, childEnd_ = -1;
  const SharedScreen* shared_ = nullptr;
  std::unique_ptr<Watcher> watcher_;
  DisplayState display_;
  uint8_t dac_[kDacBytes] = {};
  uint8_t text_[kTextBufferBytes] = {};
  std::vector<uint8_t> memory_;
  std::vector<uint64_t> stamps_;
  uint64_t stamp_ = 1, lastWrite_ = 0;
};

}  // namespace screenlink
