// The shell's start-up, event loop and shutdown.
#pragma once

#include <cstdint>

struct TimeOfDay {
  uint16_t hour, minute, second, hundredths;
};
extern TimeOfDay StartTime;
extern uint16_t QuitRequested;

void RecordStartTime();
void PlayIntro();
void SetTextMode();
void ClosingWipe();
void RestoreGraphics();
// Runs the action of a menu code, if it has one.
void RunMenuAction(uint8_t code);
// Closing picture, wipe, text mode, keyboard emptied, exit code 0.
[[noreturn]] void Shutdown();
// The whole program.
void Kolibrimag();
