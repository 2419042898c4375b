#include "shell/clockscreen.h"

#include <cmath>

#include "base/cp852.h"
#include "graphics/draw.h"
#include "graphics/framebuffer.h"
#include "graphics/mouse.h"
#include "graphics/palette.h"
#include "platform/clock.h"
#include "platform/speaker.h"
#include "shell/menu.h"
#include "shell/shell.h"

namespace {

constexpr Cp852Text<9> kDayNames[7] = {
    ToCp852<9>("Vasárnap"),  ToCp852<9>("Hétfő"),  ToCp852<9>("Kedd"),   ToCp852<9>("Szerda"),
    ToCp852<9>("Csütörtök"), ToCp852<9>("Péntek"), ToCp852<9>("Szombat")};
constexpr Cp852Text<10> kMonthNames[13] = {
    ToCp852<10>(""),           ToCp852<10>("Január"),  ToCp852<10>("Február"),
    ToCp852<10>("Március"),    ToCp852<10>("Április"), ToCp852<10>("Május"),
    ToCp852<10>("Június"),     ToCp852<10>("Július"),  ToCp852<10>("Augusztus"),
    ToCp852<10>("Szeptember"), ToCp852<10>("Október"), ToCp852<10>("November"),
    ToCp852<10>("December")};
constexpr auto kLocalTime = ToCp852<16>("Helyi idő :");

constexpr int kCentreX = 320, kCentreY = 248;

struct Hand {
  uint16_t x1, y1, x2, y2;
};
Hand lastHands[3];

void DrawDateBlock(const DosDate& date) {
  PString line;
  AppendDecimal(line, date.year);
  AppendText(line, ".");
  DrawText(40, 140, line);
  line = PString{};
  AppendText(line, kMonthNames[date.month <= 12 ? date.month : 0].bytes);
  AppendText(line, " ");
  AppendDecimal(line, date.day);
  AppendText(line, ".");
  DrawText(40, 160, line);
  DrawText(40, 180, kDayNames[date.dayOfWeek % 7].bytes);
}

// Rounds to the nearest integer, halves to the even neighbour.
int16_t RoundEven(long double v) {
  return static_cast<int16_t>(std::nearbyint(v));
}

Hand HandAt(int position, int length) {
  long double a = (position - 15) * 3.14159265358979323846L / 30;
  Hand h;
  h.x1 = static_cast<uint16_t>(kCentreX + RoundEven(std::cos(a) * -6));
  h.y1 = static_cast<uint16_t>(kCentreY + RoundEven(std::sin(a) * -6));
  h.x2 = static_cast<uint16_t>(kCentreX + RoundEven(std::cos(a) * length));
  h.y2 = static_cast<uint16_t>(kCentreY + RoundEven(std::sin(a) * length));
  return h;
}

}  // namespace

void ClockScreen() {
  DosDate date = DosGetDate();
  DrawDateBlock(date);
  DrawText(510, 160, kLocalTime.bytes);
  static constexpr struct {
    int16_t radius;
    uint8_t colour;
  } kRings[] = {{128, 106}, {129, 167}, {130, 162}, {131, 110}, {132, 106}, {133, 102}};
  for (const auto& ring : kRings)
    DrawEllipse(kCentreX, kCentreY, ring.radius, ring.radius, ring.colour);
  FillEllipse(kCentreX, kCentreY, 127, 127, 48);

  uint16_t previousSecond = 200;
  TextColour = 213;
  static constexpr struct {
    const char* text;
    uint16_t x, y;
  } kNumerals[] = {{"12", 306, 125}, {"1", 371, 139}, {"2", 410, 175}, {"3", 428, 235},
                   {"4", 410, 295},  {"5", 371, 331}, {"6", 314, 345}, {"7", 256, 331},
                   {"8", 218, 295},  {"9", 200, 235}, {"K", 218, 175}, {"M", 256, 139}};
  for (const auto& n : kNumerals) DrawTextDouble(n.x, n.y, MakePString(n.text));

  for (;;) {
    DosTime now = DosGetTime();
    uint16_t h = now.hour, m = now.minute, s = now.second;
    if (s != previousSecond) {
      if (previousSecond != 200) {
        for (const Hand& hand : lastHands) DrawLine(hand.x1, hand.y1, hand.x2, hand.y2, 48);
      }
      TextColour = 151;
      DrawText(280, 288, MakePString("Kolibrimag"));
      // Minute hand, hour hand, second hand; stored in the order they are erased: hour,
      // minute, second.
      Hand minute = HandAt(m, 94);
      int hourPosition = 5 * (h - 12) + RoundEven(static_cast<long double>(m) / 12);
      Hand hour = HandAt(hourPosition, 70);
      Hand second = HandAt(s, 100);
      DrawLine(minute.x1, minute.y1, minute.x2, minute.y2, 213);
      DrawLine(hour.x1, hour.y1, hour.x2, hour.y2, 213);
      DrawLine(second.x1, second.y1, second.x2, second.y2, 213);
      lastHands[0] = hour;
      lastHands[1] = minute;
      lastHands[2] = second;

      TextColour = 213;
      FillBox(40, 220, 110, 240, 0);
      PString time;
      AppendDecimal(time, h);
      AppendText(time, ":");
      AppendDecimal(time, m, 2);
      AppendText(time, ":");
      AppendDecimal(time, s, 2);
      DrawText(40, 220, time);

      SpeakerTone(1700);
      WaitTicks(1);
      SpeakerSilence();
      previousSecond = s;

      DosTime t = DosGetTime();
      int32_t elapsed = (t.hour * 3600 + t.minute * 60 + t.second) -
                        (StartTime.hour * 3600 + StartTime.minute * 60 + StartTime.second);
      elapsed = ((elapsed % 86400) + 86400) % 86400;
      FillBox(518, 180, 588, 200, 0);
      PString since;
      AppendDecimal(since, static_cast<uint32_t>(elapsed / 3600), 2);
      AppendText(since, ":");
      AppendDecimal(since, static_cast<uint32_t>(elapsed / 60 % 60), 2);
      AppendText(since, ":");
      AppendDecimal(since, static_cast<uint32_t>(elapsed % 60), 2);
      DrawText(518, 180, since);
    }
    TextColour = 245;
    DosDate again = DosGetDate();
    if (again.dayOfWeek != date.dayOfWeek) {
      FillBox(40, 140, 152, 196, 0);
      date = again;
      DrawDateBlock(date);
    }
    if (LeftButton()) return;
  }
}

void OpenClockScreen() {
  WaitForRelease();
  HidePointer();
  ClearContentArea();
  ClockScreen();
  ShowMenuPage();
  ShowPointer();
}
