#include "platform/ports.h"

#include "platform/machine.h"
#include "platform/video.h"

VgaRegisters Vga;

namespace {

bool interruptsEnabled = true;
bool lastRetrace = false;
// Ports without a device read back the last value written, or FFh.
uint8_t otherPorts[65536];

}  // namespace

void ResetPorts() {
  Vga = VgaRegisters{};
  interruptsEnabled = true;
  for (auto& p : otherPorts) p = 0xFF;
}

void DisableInterrupts() { interruptsEnabled = false; }
void EnableInterrupts() { interruptsEnabled = true; }
bool InterruptsEnabled() { return interruptsEnabled; }

uint8_t InPort(uint16_t port) {
  SpendTime(kPortMicros);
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
      uint8_t v = Dac[Vga.dacReadIndex * 3 + Vga.dacComponent];
      if (++Vga.dacComponent == 3) {
        Vga.dacComponent = 0;
        ++Vga.dacReadIndex;
      }
      return v;
    }
    default:
      return otherPorts[port];
  }
}

void OutPort(uint16_t port, uint8_t value) {
  SpendTime(kPortMicros);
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
        ++Vga.dacWriteIndex;
      }
      break;
    default:
      otherPorts[port] = value;
      break;
  }
}

void OutPortWord(uint16_t port, uint16_t value) {
  OutPort(port, value & 0xFF);
  OutPort(static_cast<uint16_t>(port + 1), value >> 8);
}
