#include "cdaudio/korong.h"

#include <cmath>
#include <cstring>

#include "base/cp852.h"
#include "cdaudio/cdrequests.h"
#include "platform/crt.h"
#include "platform/intr.h"
#include "platform/machine.h"

int32_t TotalTime = 0;

namespace {

constexpr uint8_t kBlack = 0, kGreen = 2, kRed = 4, kLightGrey = 7, kBlink = 128;

// The room of the answer line.
constexpr uint32_t kLineLength = 126;

// A UTF-8 literal as code page 852.
#define CP852(utf8) (ToCp852<sizeof(utf8)>(utf8))

template <size_t N>
void Write(const Cp852Text<N>& text) {
  WriteText(reinterpret_cast<const char*>(text.bytes + 1), text.bytes[0]);
}

void NewLine() {
  WriteText("\r\n", 2);
}

void WriteNumber(uint32_t n) {
  char digits[12];
  int i = sizeof digits;
  do {
    digits[--i] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n);
  WriteText(digits + i, static_cast<uint32_t>(sizeof digits - i));
}

void WriteZeroPadded(uint8_t value) {
  if (value < 10) WriteText("0", 1);
  WriteNumber(value);
}

[[noreturn]] void Leave(int code) {
  GotoXY(1, 23);
  EndProgram(code);
}

// The two-line error of a bad answer: red "Hiba ->", the message blinking in green.
template <size_t N>
[[noreturn]] void Fail(const Cp852Text<N>& message, int code) {
  TextColor(kRed);
  Write(CP852("Hiba ->"));
  NewLine();
  TextColor(kGreen + kBlink);
  Write(message);
  NewLine();
  Leave(code);
}

// The maker's copyright line in the title bar, 17 characters.
constexpr auto kNotice = CP852("(C) Bitpók, 1997.");
static_assert(kNotice.bytes[0] == 17);

void TitleLine() {
  TextColor(kBlack);
  TextBackground(kGreen);
  constexpr auto title = CP852("      Korong  v1.21  a  Kolibrimag részére");
  static_assert(title.bytes[0] == 42);
  Write(title);
  WriteText("                 ", 17);  // columns 43-59
  Write(kNotice);
  WriteText("    ", 4);  // columns 77-80
}

void WaitForDisc() {
  TextColor(kRed + kBlink);
  GotoXY(1, 12);
  Write(CP852("Hiba -> "));
  TextColor(kRed);
  Write(CP852("Nincs lemez a meghajtóban ! Helyezzen be egyet és folytatjuk !"));
  NewLine();
  GotoXY(37, 13);
  Write(CP852("Vagy nyomjon <ESC>-et és kilépünk !"));
  EmptyKeyboardBuffer();
  do {
    CdGetDiscInfo(&DiscInfo);
  } while (!(RequestStatus == 0x0100 || KeyPressed()));
  TextColor(kLightGrey);
  TextBackground(kBlack);
  DelLine();
  GotoXY(1, 12);
  DelLine();
  TextColor(kGreen);
  if (KeyPressed()) {
    EmptyKeyboardBuffer();
    Leave(6);
  }
}

// Where a track's row stands: two columns, the second from track 22 on.
void GoToTrackRow(int t) {
  if (t <= 21) {
    GotoXY(37, t + 2);
  } else {
    GotoXY(59, t - 19);
  }
}

void ShowDiscContents() {
  CdGetDiscInfo(&DiscInfo);
  if (RequestStatus & 0x8000) WaitForDisc();
  BuildTrackTable();
  for (int t = DiscInfo.firstTrack; t <= DiscInfo.lastTrack; ++t) {
    // The tables hold tracks 1-99, and the screen has rows for 44 of them.
    if (t < 1 || t > kTracks) continue;
    const TrackEntry& entry = TrackTable[t];
    const RedBookAddress& length = TrackLengths[t];
    if (t <= 44) {
      GoToTrackRow(t);
      WriteZeroPadded(entry.number);
      WriteText(": ", 2);
      WriteZeroPadded(length.minute);
      WriteText(":", 1);
      WriteZeroPadded(length.second);
      WriteText(".", 1);
      WriteZeroPadded(length.frame);
      if (entry.control & kDataTrack) {
        Write(CP852("  Adat"));
      } else {
        Write(CP852("  Zene"));
      }
    }
    TotalTime += length.minute * 6000 + length.second * 100 + length.frame;
  }
}

// A text-mode video mode, or the switch to 80 x 25 colour text.
void EnsureTextMode() {
  RegisterBlock r;
  r.ax = 0x0F00;
  Intr(0x10, r);
  uint8_t mode = static_cast<uint8_t>(r.ax & 0xFF);
  if (mode > 3 && mode != 7) {
    r = RegisterBlock{};
    r.ax = 0x0003;
    Intr(0x10, r);
  }
}

}  // namespace

uint16_t ConvertNumber(const char* text, uint32_t length, int32_t* value) {
  uint32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = i < length && text[i] == '$';
  if (hex) ++i;
  uint32_t digitsFrom = i;
  // The magnitude a signed 32-bit number can hold.
  uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
  uint64_t magnitude = 0;
  for (; i < length; ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return static_cast<uint16_t>(i + 1);
    }
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (magnitude > limit) return static_cast<uint16_t>(i + 1);
  }
  if (i == digitsFrom) return static_cast<uint16_t>(i + 1);
  int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  *value = static_cast<int32_t>(v);
  return 0;
}

void Korong() {
  EnsureTextMode();
  CdInit();

  TextColor(kLightGrey);
  TextBackground(kBlack);
  ClrScr();
  TitleLine();

  TextColor(kGreen);
  TextBackground(kBlack);
  uint16_t driveCount, firstDrive;
  CdInstallCheck(&driveCount, &firstDrive);
  GotoXY(1, 16);
  Write(CP852("CD-ROM meghajtó :  "));
  if (driveCount == 0) {
    Write(CP852("Nincs !"));
    ReadKey();
    Leave(1);
  }
  char letter[2] = {static_cast<char>('A' + firstDrive), ':'};
  WriteText(letter, 2);

  GotoXY(1, 18);
  Write(CP852("MSCDEX verzió : "));
  uint16_t version = CdGetVersion();
  if (version == 0) {
    Write(CP852("2.0 alatti."));
  } else {
    WriteText(" ", 1);
    WriteNumber(version >> 8);
    WriteText(".", 1);
    WriteNumber(version & 0xFF);
  }

  TotalTime = 0;
  ShowDiscContents();

  GotoXY(1, 20);
  Write(CP852("A teljes játékidő : "));
  // Shown with no decimals: rounded to the nearest minute.
  WriteNumber(static_cast<uint32_t>(std::lround(TotalTime / 6000.0)));
  Write(CP852(" perc."));

  GotoXY(1, 4);
  Write(CP852("Melyik számtól játszam : "));
  char line[kLineLength + 1];
  uint32_t length = ReadLine(line, sizeof line);

  if (length == 1 && line[0] == '0') {
    CdAudioStop();
    NewLine();
    Write(CP852("A lejátszás megállítása."));
    Leave(0);
  }

  NewLine();
  int32_t number = 0;
  if (ConvertNumber(line, length, &number) != 0) {
    Fail(CP852("Pontatlan a track-szám megadása !"), 2);
  }
  uint8_t choice = static_cast<uint8_t>(number);

  DiscRecord disc;
  CdGetDiscInfo(&disc);
  if (RequestStatus & 0x8000) Fail(CP852("A meghajtó nem olvasható !"), 3);
  if (choice < disc.firstTrack || choice > disc.lastTrack) {
    Fail(CP852("Nem létező track-szám !"), 4);
  }
  TrackEntry track;
  CdGetTrackInfo(choice, &track);
  if ((track.control >> 6) == 1) Fail(CP852("A megadott track adat-track !"), 5);
  track.end = disc.leadOut;
  CdAudioStop();
  Write(CP852("A játszandó szám: "));
  WriteNumber(choice);
  WriteText(".", 1);
  NewLine();
  int32_t frames = MsfToFrames(track.end) - MsfToFrames(track.start);
  CdAudioPlay(track.start, frames);
  Leave(0);
}
