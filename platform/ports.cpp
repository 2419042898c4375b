#include "platform/ports.h"

#include <cstring>

#include "platform/machine.h"
#include "platform/svga.h"
#include "platform/video.h"

VgaRegisters Vga;
PortLog* PortAccessLog = nullptr;

namespace {

bool interruptsEnabled = true;
bool lastRetrace = false;
// Ports without a device read back the last value written, or FFh; kept inverted, so that
// ports nobody wrote are zero and a reset clears only when some were.
uint8_t otherPorts[65536];
bool otherPortsWritten = false;

void Record(PortAccess::Kind kind, uint16_t port, uint16_t value) {
  if (!PortAccessLog) return;
  PortLog& log = *PortAccessLog;
  if (log.count < PortLog::kCapacity) {
    log.accesses[log.count] = {kind, port, value, interruptsEnabled};
  }
  ++log.count;
}

uint8_t ReadVgaPort(uint16_t port);
void WriteVgaPort(uint16_t port, uint8_t value);

uint8_t ReadPort(uint16_t port) {
  uint8_t value;
  return SvgaIn(port, &value) ? value : ReadVgaPort(port);
}

void WritePort(uint16_t port, uint8_t value) {
  NoteProgress();
  if (!SvgaOut(port, value)) WriteVgaPort(port, value);
  SvgaRegistersWritten();
}

}  // namespace

void ResetPorts() {
  Vga = VgaRegisters{};
  interruptsEnabled = true;
  if (otherPortsWritten) std::memset(otherPorts, 0, sizeof otherPorts);
  otherPortsWritten = false;
  ResetSvga();
}

void DisableInterrupts() {
  interruptsEnabled = false;
  NoteProgress();
}
void EnableInterrupts() {
  interruptsEnabled = true;
  NoteProgress();
}
bool InterruptsEnabled() {
  return interruptsEnabled;
}

uint8_t InPort(uint16_t port) {
  SpendTime(kPortMicros);
  uint8_t value = ReadPort(port);
  Record(PortAccess::In, port, value);
  return value;
}

void OutPort(uint16_t port, uint8_t value) {
  SpendTime(kPortMicros);
  Record(PortAccess::Out, port, value);
  WritePort(port, value);
}

void OutPortWord(uint16_t port, uint16_t value) {
  Record(PortAccess::OutWord, port, value);
  SpendTime(kPortMicros);
  WritePort(port, value & 0xFF);
  SpendTime(kPortMicros);
  WritePort(static_cast<uint16_t>(port + 1), value >> 8);
}

namespace {

uint8_t ReadVgaPort(uint16_t port) {
  switch (port) {
    case 0x3DA: {
      uint64_t now = MachineMicros();
      bool retrace = InVerticalRetrace(now);
      bool changed = retrace != lastRetrace;
      lastRetrace = retrace;
      PollPoint(changed, NextRetraceEdge(now));
      return retrace ? 0x09 : 0x00;
    }
    case 0x3CC:
      return Vga.miscOutput;
    case 0x3C4:
      return Vga.sequencerIndex;
    case 0x3C5:
      return Vga.sequencer[Vga.sequencerIndex];
    case 0x3CE:
      return Vga.graphicsIndex;
    case 0x3CF:
      return Vga.graphics[Vga.graphicsIndex];
    case 0x3D4:
      return Vga.crtcIndex;
    case 0x3D5:
      return Vga.crtc[Vga.crtcIndex];
    case 0x3C9: {
      // A read moves the DAC's read position on.
      NoteProgress();
      uint8_t v = Dac[Vga.dacReadIndex * 3 + Vga.dacComponent];
      if (++Vga.dacComponent == 3) {
        Vga.dacComponent = 0;
        ++Vga.dacReadIndex;
      }
      return v;
    }
    default:
      return otherPorts[port] ^ 0xFF;
  }
}

void WriteVgaPort(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C2:
      Vga.miscOutput = value;
      break;
    case 0x3C4:
      Vga.sequencerIndex = value;
      break;
    case 0x3C5:
      Vga.sequencer[Vga.sequencerIndex] = value;
      break;
    case 0x3CE:
      Vga.graphicsIndex = value;
      break;
    case 0x3CF:
      Vga.graphics[Vga.graphicsIndex] = value;
      break;
    case 0x3D4:
      Vga.crtcIndex = value;
      break;
    case 0x3D5:
      Vga.crtc[Vga.crtcIndex] = value;
      break;
    case 0x3C7:
      Vga.dacReadIndex = value;
      Vga.dacComponent = 0;
      break;
    case 0x3C8:
      Vga.dacWriteIndex = value;
      Vga.dacComponent = 0;
      break;
    case 0x3C9:
      Dac[Vga.dacWriteIndex * 3 + Vga.dacComponent] = value & 0x3F;
      if (++Vga.dacComponent == 3) {
        Vga.dacComponent = 0;
        // A load entry by entry is traced once, as its last entry is written.
        if (Vga.dacWriteIndex == 255) Trace("dac");
        ++Vga.dacWriteIndex;
      }
      break;
    default:
      otherPorts[port] = value ^ 0xFF;
      otherPortsWritten = true;
      break;
  }
}

}  // namespace
