// I/O ports of the machine: the VGA registers the programs touch, and the SVGA chipsets' own.
#pragma once

#include <cstdint>

uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);
// A 16-bit output: the low byte to `port`, the high byte to `port + 1`.
void OutPortWord(uint16_t port, uint16_t value);

// CLI / STI around register sequences that must not be interrupted.
void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

// Indexed VGA registers, for the card model and for tests.
struct VgaRegisters {
  uint8_t miscOutput = 0x67;
  uint8_t sequencerIndex = 0, graphicsIndex = 0, crtcIndex = 0;
  uint8_t sequencer[256] = {};
  uint8_t graphics[256] = {};
  uint8_t crtc[256] = {};
  uint8_t dacWriteIndex = 0, dacReadIndex = 0, dacComponent = 0;
};
extern VgaRegisters Vga;

void ResetPorts();

// One port access, as recorded for tests: the value read or written, and whether interrupts
// were enabled at the time.
struct PortAccess {
  enum Kind : uint8_t { In, Out, OutWord };
  Kind kind;
  uint16_t port;
  uint16_t value;
  bool interrupts;
  bool operator==(const PortAccess&) const = default;
};
struct PortLog {
  static constexpr int kCapacity = 64;
  PortAccess accesses[kCapacity];
  int count = 0;  // every access counts; only the first kCapacity are kept
};
// While set, every InPort, OutPort and OutPortWord is appended to it.
extern PortLog* PortAccessLog;

// Time one port access takes on the ISA bus.
constexpr uint64_t kPortMicros = 1;
