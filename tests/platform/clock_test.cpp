#include "platform/clock.h"

#include <gtest/gtest.h>

#include "graphics/palette.h"
#include "platform/machine.h"
#include "tests/support/machine.h"

namespace {

TestMachineOptions At(int hour, int minute, int second) {
  TestMachineOptions o;
  o.settings.hour = hour;
  o.settings.minute = minute;
  o.settings.second = second;
  return o;
}

TEST(BiosClock, TicksCountFromMidnightAtAbout18Point2PerSecond) {
  TestMachine machine(At(0, 0, 0));
  EXPECT_EQ(BiosTicks(), 0u);
  Delay(1000);
  EXPECT_EQ(BiosTicks(), 18u);
  TestMachine later(At(12, 0, 0));
  EXPECT_EQ(BiosTicks(), 786520u);  // half of the day's 1573040
}

// DOS keeps the time by the timer's tick: it moves on in steps of 1/18.2 s from the moment the
// clock was set, not every hundredth.
TEST(BiosClock, TimeOfDayMovesOnByTheTick) {
  TestMachine machine(At(10, 0, 0));
  const struct {
    int delayMs;
    uint16_t second, hundredths;
  } kSteps[] = {{0, 0, 0}, {50, 0, 0}, {10, 0, 5}, {50, 0, 10}, {1000, 1, 9}};
  for (const auto& step : kSteps) {
    Delay(static_cast<uint16_t>(step.delayMs));
    DosTime t = DosGetTime();
    EXPECT_EQ(t.second, step.second) << "after " << step.delayMs;
    EXPECT_EQ(t.hundredths, step.hundredths) << "after " << step.delayMs;
  }
}

TEST(BiosClock, TimeOfDayIsRightAfterMonthsOfRunning) {
  TestMachineOptions o = At(10, 0, 0);
  o.timeLimitMicros = 201ull * 86400 * 1000000;
  TestMachine machine(o);
  uint16_t month = DosGetDate().month;
  // 200 days, a minute and half a second later.
  CurrentHost().Idle((200ull * 86400 + 60) * 1000000 + 500000);
  DosTime t = DosGetTime();
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.minute, 1);
  EXPECT_EQ(t.second, 0);
  EXPECT_NE(DosGetDate().month, month);
}

TEST(BiosClock, TimeOfDayWrapsAtMidnight) {
  TestMachine machine(At(23, 59, 59));
  DosTime t = DosGetTime();
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.second, 59);
  uint16_t day = DosGetDate().day;
  Delay(2000);
  t = DosGetTime();
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(DosGetDate().day, day + 1);
  EXPECT_LT(BiosTicks(), 40u);
}

TEST(BiosClock, DateAndWeekday) {
  TestMachineOptions o;
  o.settings.year = 1997;
  o.settings.month = 3;
  o.settings.day = 5;
  TestMachine machine(o);
  DosDate d = DosGetDate();
  EXPECT_EQ(d.year, 1997);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 5);
  EXPECT_EQ(d.dayOfWeek, 3);  // Wednesday
}

uint64_t TicksWaited(int hour, int minute, int second, uint32_t n) {
  TestMachine machine(At(hour, minute, second));
  uint64_t start = MachineMicros();
  WaitTicks(n);
  return (MachineMicros() - start) * 1193180 / 65536 / 1000000;
}

TEST(WaitTicks, LastsTheTicksAskedForAcrossWrapsOfTheCount) {
  EXPECT_EQ(TicksWaited(10, 0, 0, 0), 0u);
  EXPECT_LE(TicksWaited(10, 0, 0, 1), 1u);
  // 65536 ticks after midnight the low word of the count wraps.
  EXPECT_NEAR(static_cast<double>(TicksWaited(0, 59, 59, 100)), 100, 1);
  // Midnight: the count starts again from 0.
  EXPECT_NEAR(static_cast<double>(TicksWaited(23, 59, 58, 100)), 100, 1);
}

}  // namespace
