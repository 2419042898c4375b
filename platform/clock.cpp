#include "platform/clock.h"

#include "platform/machine.h"

namespace {

constexpr uint64_t kMicrosPerDay = 86400ull * 1000000;
// One tick is 65536 / 1193180 s.
constexpr uint64_t kTickNum = 65536ull * 1000000;
constexpr uint64_t kTickDen = 1193180;

int64_t startDayNumber = 0;  // days since 1970-01-01 of the start date
uint64_t startDayMicros = 0;
uint32_t lastTicks = ~0u;
uint32_t lastHundredths = ~0u;
uint16_t lastDay = 0xFFFF;

// Days since 1970-01-01 of a civil date, and back.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

// Day number and tick count of the machine's clock now.
void Now(int64_t* dayNumber, uint32_t* ticks, uint64_t* nextTickMicros) {
  uint64_t elapsed = MachineMicros();
  uint64_t total = startDayMicros + elapsed;
  *dayNumber = startDayNumber + static_cast<int64_t>(total / kMicrosPerDay);
  uint64_t dayMicros = total % kMicrosPerDay;
  uint64_t t = dayMicros * kTickDen / kTickNum;
  if (t >= kTicksPerDay) t = kTicksPerDay - 1;
  *ticks = static_cast<uint32_t>(t);
  if (nextTickMicros) {
    uint64_t nextDayMicros = ((t + 1) * kTickNum + kTickDen - 1) / kTickDen;
    if (nextDayMicros > kMicrosPerDay || t + 1 == kTicksPerDay) nextDayMicros = kMicrosPerDay;
    *nextTickMicros = elapsed + (nextDayMicros - dayMicros);
  }
}

// The date and time of day as DOS gives them, which it keeps by the timer's tick: they move
// on about 18.2 times a second, not every hundredth, counted in whole ticks from the moment the
// clock was set (the start), so a program that watches the clock wakes the machine no more often
// than the tick. `nextChangeMicros` is when they move on next, on the machine's clock.
void DosNow(int64_t* dayNumber, uint64_t* dayMicros, uint64_t* nextChangeMicros) {
  // In 128 bits: a machine that runs for months would overflow 64.
  using Wide = unsigned __int128;
  uint64_t elapsed = MachineMicros();
  Wide ticks = Wide{elapsed} * kTickDen / kTickNum;
  uint64_t total = startDayMicros + static_cast<uint64_t>(ticks * kTickNum / kTickDen);
  *dayNumber = startDayNumber + static_cast<int64_t>(total / kMicrosPerDay);
  *dayMicros = total % kMicrosPerDay;
  if (nextChangeMicros) {
    *nextChangeMicros = static_cast<uint64_t>(((ticks + 1) * kTickNum + kTickDen - 1) / kTickDen);
  }
}

}  // namespace

void ResetClock() {
  const MachineSettings& s = Settings();
  startDayNumber = DaysFromCivil(s.year, s.month, s.day);
  startDayMicros = ((s.hour * 60ull + s.minute) * 60 + s.second) * 1000000 + s.microsecond;
  lastTicks = ~0u;
  lastHundredths = ~0u;
  lastDay = 0xFFFF;
}

uint32_t BiosTicks() {
  int64_t day;
  uint32_t ticks;
  uint64_t next;
  Now(&day, &ticks, &next);
  PollPoint(ticks != lastTicks, next);
  Now(&day, &ticks, nullptr);
  lastTicks = ticks;
  return ticks;
}

void Delay(uint16_t milliseconds) {
  uint64_t until = MachineMicros() + milliseconds * 1000ull;
  CurrentHost().Poll();
  while (MachineMicros() < until) CurrentHost().Idle(until);
}

namespace {

DosDate DateOf(int64_t day) {
  int y, m, d;
  CivilFromDays(day, &y, &m, &d);
  // 1970-01-01 was a Thursday.
  uint16_t weekday = static_cast<uint16_t>(((day % 7) + 11) % 7);
  return DosDate{static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d),
                 weekday};
}

// The time of day in hundredths of a second since midnight.
uint32_t HundredthsOf(uint64_t dayMicros) {
  return static_cast<uint32_t>(dayMicros / 10000);
}

DosTime TimeOf(uint32_t hundredths) {
  DosTime t;
  t.hundredths = static_cast<uint16_t>(hundredths % 100);
  uint32_t seconds = hundredths / 100;
  t.second = static_cast<uint16_t>(seconds % 60);
  t.minute = static_cast<uint16_t>(seconds / 60 % 60);
  t.hour = static_cast<uint16_t>(seconds / 3600);
  return t;
}

}  // namespace

DosDate DosGetDate() {
  int64_t day;
  uint64_t dayMicros, next;
  DosNow(&day, &dayMicros, &next);
  DosDate date = DateOf(day);
  PollPoint(date.dayOfWeek != lastDay, next);
  DosNow(&day, &dayMicros, nullptr);
  date = DateOf(day);
  lastDay = date.dayOfWeek;
  return date;
}

DosTime DosGetTime() {
  int64_t day;
  uint64_t dayMicros, next;
  DosNow(&day, &dayMicros, &next);
  PollPoint(HundredthsOf(dayMicros) != lastHundredths, next);
  DosNow(&day, &dayMicros, nullptr);
  lastHundredths = HundredthsOf(dayMicros);
  return TimeOf(lastHundredths);
}

void ReadClock(DosDate* date, DosTime* time) {
  int64_t day;
  uint64_t dayMicros;
  DosNow(&day, &dayMicros, nullptr);
  *date = DateOf(day);
  *time = TimeOf(HundredthsOf(dayMicros));
}
