// The headless host's contract: scripts, virtual time and the time limit.
#include "host/headless/headless.h"

#include <gtest/gtest.h>

#include "cddrive/client.h"
#include "platform/clock.h"
#include "platform/crt.h"
#include "platform/face.h"
#include "platform/mouse.h"
#include "tests/support/machine.h"

namespace {

TEST(HeadlessScript, BadLinesAreNamed) {
  const struct {
    const char* script;
    const char* error;
  } kCases[] = {
      {"wait\n", "script line 1: wait MS"},
      {"# comment\n\nwait -5\n", "script line 3: wait MS"},
      {"move 10\n", "script line 1: move X Y (-32768 to 32767)"},
      {"click 10 99999999999999999999\n", "script line 1: click X Y (-32768 to 32767)"},
      {"move 32768 0\n", "script line 1: move X Y (-32768 to 32767)"},
      {"wait 18446744073709551615\n", "script line 1: wait MS"},
      {"wait 1000000000001\n", "script line 1: wait MS"},
      {"wait 1000000000000\nwait 1\n",
       "script line 2: wait MS: the waits come to more than 1000000000000 ms in all"},
      {"wait 5x\n", "script line 1: wait MS"},
      {"key F13\n", "script line 1: unknown key 'F13'"},
      {"press middle\n", "script line 1: press left|right"},
      {"key Hyper\n", "script line 1: unknown key 'Hyper'"},
      {"key €\n", "script line 1: unknown key '€'"},
      {"shot\n", "script line 1: shot FILE.png"},
      {"jump 3\n", "script line 1: unknown command 'jump'"},
      {"insert\n", "script line 1: insert PATH"},
      {"wait 5\neject now\n", "script line 2: eject"},
  };
  for (const auto& c : kCases) {
    HeadlessOptions options;
    options.script = c.script;
    std::string error;
    EXPECT_EQ(MakeHeadlessHost(options, &error), nullptr) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
}

// A drive that notes what the script did to it.
struct NotingDrive final : cd::ChangerDrive {
  std::vector<std::string> done;
  CdStatus Disc(CdDiscInfo*, bool*) override { return CdStatus::NoDisc; }
  CdStatus Play(uint32_t, uint32_t, bool*) override { return CdStatus::NoDisc; }
  CdStatus Stop(bool*) override { return CdStatus::NoDisc; }
  bool Insert(const std::string& source, std::string*) override {
    done.push_back("insert " + source);
    return true;
  }
  void Eject() override { done.push_back("eject"); }
};

TEST(HeadlessScript, InsertAndEjectChangeTheDiscAtTheirTimes) {
  NotingDrive drive;
  HeadlessOptions options;
  options.script = "wait 100\ninsert /discs/My Disc.cue\nwait 100\neject\n";
  options.drive = &drive;
  std::string error;
  auto host = MakeHeadlessHost(options, &error);
  ASSERT_TRUE(host) << error;
  EXPECT_EQ(host->Drive(), &drive);
  host->Idle(99000);
  EXPECT_TRUE(drive.done.empty());
  host->Idle(150000);
  EXPECT_EQ(drive.done, std::vector<std::string>{"insert /discs/My Disc.cue"});
  host->Idle(250000);
  EXPECT_EQ(drive.done, (std::vector<std::string>{"insert /discs/My Disc.cue", "eject"}));
}

TEST(HeadlessScript, EventsHappenAtTheirVirtualTimes) {
  TestMachineOptions o;
  o.script = "wait 100\nclick 30 40\nkey Up\ntype ő!\n";
  TestMachine machine(o);
  uint16_t bx, cx, dx;
  Int33h_GetState(&bx, &cx, &dx);
  EXPECT_EQ(bx, 0);
  Delay(100);
  Int33h_GetState(&bx, &cx, &dx);
  EXPECT_EQ(bx, 1);
  EXPECT_EQ(cx, 30);
  EXPECT_EQ(dx, 40);
  Delay(49);
  Int33h_GetState(&bx, &cx, &dx);
  EXPECT_EQ(bx, 1);
  Delay(1);  // the click lasts 50 ms; the key and the typing come after it
  Int33h_GetState(&bx, &cx, &dx);
  EXPECT_EQ(bx, 0);
  ASSERT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 0x48);  // Up: an extended key, 0 and its scan code
  EXPECT_EQ(ReadKey(), 0x8B);  // ő in code page 852
  EXPECT_EQ(ReadKey(), '!');
  EXPECT_FALSE(KeyPressed());
}

TEST(HeadlessScript, WaitingWithNothingLeftToHappenEndsAtTheTimeLimit) {
  HeadlessOptions options;
  options.timeLimitMicros = 5 * 1000000;
  std::string error;
  auto host = MakeHeadlessHost(options, &error);
  ASSERT_NE(host, nullptr);
  PowerOn(host.get(), MachineSettings{});
  EXPECT_EQ(ExitCodeOf([] { ReadKey(); }), 124);
  EXPECT_EQ(host->Micros(), 5u * 1000000);
  PowerOff();
}

TEST(HeadlessScript, TypingWaitsForRoomInTheKeyboardBuffer) {
  TestMachineOptions o;
  o.script = "type abcdefghijklmnopqrstuvwxyz\n";
  TestMachine machine(o);
  std::string typed;
  for (int i = 0; i < 26; ++i) typed += static_cast<char>(ReadKey());
  EXPECT_EQ(typed, "abcdefghijklmnopqrstuvwxyz");
}

}  // namespace
