// The CD-ROM extension of the virtual PC: INT 2Fh functions 1500h (install check), 150Ch
// (version) and 1510h (device request), answered by the host's CD-ROM drive.
#pragma once

#include <cstdint>

// One drive letter, D:.
constexpr uint16_t kMscdexFirstDrive = 3;
constexpr uint16_t kMscdexVersion = 0x0217;  // 2.23

// Device time of one request, as a drive of the time took to answer.
constexpr uint64_t kCdRequestMicros = 3000;

// After this long a loop that gets the same answer over and over asks again: a play ends, or a
// disc comes, by itself.
constexpr uint64_t kCdRecheckMicros = 50000;

// Status words of the device-driver interface.
constexpr uint16_t kCdDone = 0x0100;
constexpr uint16_t kCdBusy = 0x0200;
constexpr uint16_t kCdError = 0x8000;
// Error codes in the low byte.
constexpr uint8_t kCdUnknownUnit = 0x01;
constexpr uint8_t kCdNotReady = 0x02;
constexpr uint8_t kCdUnknownCommand = 0x03;
constexpr uint8_t kCdBadLength = 0x05;
constexpr uint8_t kCdSectorNotFound = 0x08;
constexpr uint8_t kCdGeneralFailure = 0x0C;

// Puts the extension into INT 2Fh; it answers only while the host has a drive.
void InstallMscdex();
