// The machine's clock on the wall clock: late wake-ups hidden and caught up, jumps of the wall
// clock followed at once, the pause kept out.
#include "host/core/pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint64_t kSecond = 1000000;

struct Step {
  enum Op { Look, Arrive, Until, Pause, Resume } op;
  uint64_t wall;
  uint64_t arg = 0;     // Arrive, Until: the moment waited for
  uint64_t expect = 0;  // Look: the machine's clock; Until: the wall time to sleep
};

TEST(Pacing, TheMachinesClockOnTheWallClock) {
  const uint64_t hour = 3600 * kSecond;
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"it follows the wall clock", {{Step::Look, 1000, 0, 1000}, {Step::Look, 250000, 0, 250000}}},
      {"a wait that woke late ends at its moment and is caught up at half speed",
       {{Step::Look, 1000, 0, 1000},
        {Step::Arrive, 1500, 1000},
        {Step::Look, 1500, 0, 1000},
        {Step::Look, 2000, 0, 1750},
        {Step::Look, 2500, 0, 2500},
        {Step::Look, 3500, 0, 3500}}},
      {"a wait while it catches up sleeps no longer than the machine's time needs",
       {{Step::Arrive, 1500, 1000},
        {Step::Until, 1500, 1300, 200},
        {Step::Look, 1700, 0, 1300},
        {Step::Until, 1700, 4000, 2300}}},
      {"a stop of 20 s in a wait is not hidden and not replayed",
       {{Step::Look, 1000, 0, 1000},
        {Step::Arrive, 20 * kSecond + 2000, 2000},
        {Step::Look, 20 * kSecond + 2000, 0, 20 * kSecond + 2000},
        {Step::Look, 20 * kSecond + 16667, 0, 20 * kSecond + 16667}}},
      {"a suspend of an hour while it computes: straight to the wall clock",
       {{Step::Look, 1000, 0, 1000}, {Step::Look, hour + 1000, 0, hour + 1000}}},
      {"a lag already hidden goes too when the wall clock jumps",
       {{Step::Arrive, 51000, 1000},
        {Step::Look, 51000, 0, 1000},
        {Step::Arrive, 10 * kSecond, 2000},
        {Step::Look, 10 * kSecond, 0, 10 * kSecond}}},
      {"late wakes that add up past what is hidden: back on the wall clock",
       {{Step::Arrive, 60000, 0},
        {Step::Look, 60000, 0, 0},
        {Step::Arrive, 120000, 10000},
        {Step::Look, 120000, 0, 120000}}},
      {"the pause stands still and its time never reaches the machine",
       {{Step::Look, 1000, 0, 1000},
        {Step::Pause, 1000},
        {Step::Look, 5 * kSecond, 0, 1000},
        {Step::Resume, 9 * kSecond},
        {Step::Look, 9 * kSecond, 0, 1000},
        {Step::Look, 9 * kSecond + 1000, 0, 2000}}},
  };
  for (const auto& c : cases) {
    Pacing pacing;
    pacing.Start(0);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      switch (s.op) {
        case Step::Look:
          EXPECT_EQ(pacing.Micros(s.wall), s.expect) << c.name << ", step " << i;
          break;
        case Step::Arrive:
          pacing.Arrive(s.arg, s.wall);
          break;
        case Step::Until:
          EXPECT_EQ(pacing.WallUntil(s.arg, s.wall), s.expect) << c.name << ", step " << i;
          break;
        case Step::Pause:
          pacing.Pause(s.wall);
          break;
        case Step::Resume:
          pacing.Resume(s.wall);
          break;
      }
    }
  }
}

// A machine whose every wait wakes 2 ms late, at 60 waits a second for a minute: the retrace
// it waited for is never missed, and its clock is never more than the hidden bound behind.
TEST(Pacing, LateWakesAreHiddenButTheClockNeverFallsBehind) {
  Pacing pacing;
  pacing.Start(0);
  uint64_t wall = 0;
  for (int frame = 1; frame <= 3600; ++frame) {
    uint64_t until = frame * kSecond / 60;
    wall += pacing.WallUntil(until, wall) + 2000;
    pacing.Arrive(until, wall);
    ASSERT_EQ(pacing.Micros(wall), until) << frame;
    ASSERT_LE(wall - until, Pacing::kMostHidden) << frame;
  }
}

}  // namespace
