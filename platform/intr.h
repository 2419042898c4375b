// Software interrupts through a register block, as the run-time library's Intr call made them,
// and the conventional memory that far pointers in those registers reach.
#pragma once

#include <cstdint>

// Loaded into the processor before the interrupt and stored back after it, all ten.
struct RegisterBlock {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
};

constexpr uint16_t kCarryFlag = 0x0001;

// The 640 KiB below the display memory.
constexpr uint32_t kConventionalBytes = 0xA0000;
extern uint8_t ConventionalMemory[kConventionalBytes];

// The `length` bytes at segment:offset, or nullptr when they do not all lie in conventional
// memory.
uint8_t* FarPointer(uint16_t segment, uint16_t offset, uint32_t length);

// A block of the program's data in conventional memory, at an address it can hand to a
// service. Blocks are taken once and last for the run.
struct FarBlock {
  uint16_t segment = 0, offset = 0;
  uint8_t* bytes = nullptr;
};
// nullptr bytes when the memory is used up.
FarBlock AllocateFar(uint32_t length);
// Gives a block back; only the block taken last returns its memory, as a DOS heap's top does.
void ReleaseFar(const FarBlock& block, uint32_t length);

// INT n: 10h (video BIOS), 2Fh (multiplex), 33h (mouse driver); the keyboard is read through
// the run-time library (platform/crt.h). An
// interrupt nobody answers leaves the registers as they were.
void Intr(uint8_t n, RegisterBlock& regs);

// Handlers of INT 2Fh functions beyond the machine's own, installed by a resident extension;
// returns false when it does not answer AX.
using MultiplexHandler = bool (*)(RegisterBlock& regs);
void InstallMultiplexHandler(MultiplexHandler handler);

void ResetConventionalMemory();
