// The machine idles by itself: polls that keep their answers let it sleep until the first
// moment something can change, and whatever a program does that changes what it can see
// keeps it awake.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "cdaudio/cdrequests.h"
#include "platform/clock.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/intr.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/mscdex.h"
#include "platform/ports.h"
#include "platform/speaker.h"
#include "platform/vbios.h"
#include "platform/video.h"
#include "tests/support/cddrive.h"
#include "tests/support/machine.h"

namespace {

// The script's only input, long after everything else: a machine that idles with nothing else
// due sleeps until it.
constexpr uint64_t kInputAt = 20 * 1000000ull;
// The first tick after midnight.
constexpr uint64_t kFirstTick = (65536ull * 1000000 + 1193179) / 1193180;

struct Machine {
  FakeDrive drive;
  std::unique_ptr<TestMachine> machine;
  DosFile reading, writing;

  // Started at midnight, so that the first tick comes at kFirstTick; a drive with a disc; a
  // file open for reading and one for writing.
  Machine() {
    drive.Load({Msf(0, 2, 0), Msf(1, 0, 0)}, Msf(2, 0, 0));
    TestMachineOptions o;
    o.script = "wait 20000\nmove 1 1\nkey x\n";
    o.settings.hour = o.settings.minute = o.settings.second = 0;
    o.settings.tracePath = "trace.txt";
    o.drive = &drive;
    machine = std::make_unique<TestMachine>(o);
    machine->WriteFile("data.bin", std::string(64, 'd'));
    FileOpenChecked(reading, "data.bin");
    FileCreateChecked(writing, "out.bin");
    CdInit();
  }
  std::string Trace() const { return machine->ReadFile("trace.txt"); }
};

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(IdleDetection, ALoopThatMakesProgressBetweenItsPollsNeverIdles) {
  struct Row {
    const char* name;
    std::function<void(Machine&, int)> act;
    bool progress;
  };
  const Row rows[] = {
      {"a key taken",
       [](Machine&, int) {
         KeyboardHostPush(0x1E61);
         ReadKey();
       },
       true},
      {"a byte written through the window", [](Machine&, int i) { WindowWrite(i, 1); }, true},
      {"a run written through the window", [](Machine&, int i) { WindowFill(i, 2, 8); }, true},
      {"a block written through the window", [](Machine&, int i) { WindowStore(i, "abcd", 4); },
       true},
      {"a byte of the text buffer", [](Machine&, int i) { TextWrite(i * 2, 'k'); }, true},
      {"a character on the text screen", [](Machine&, int) { WriteText("x", 1); }, true},
      {"a DAC entry through the ports", [](Machine&, int i) { OutPort(0x3C9, i & 63); }, true},
      {"a chipset register", [](Machine&, int i) { OutPortWord(0x3C4, 0x0006 | i << 8); }, true},
      {"a DAC block",
       [](Machine&, int i) {
         uint8_t rgb[768] = {static_cast<uint8_t>(i & 63)};
         Int10h_SetDacBlock(0, 256, rgb);
       },
       true},
      {"a mode set", [](Machine&, int i) { Int10h_SetMode(i % 2 ? 0x13 : 0x03); }, true},
      {"a bank shown", [](Machine&, int i) { Int10h_VesaSetWindow(0, i % 5); }, true},
      {"the text cursor placed",
       [](Machine&, int i) { Int10h_SetCursorPosition(0, static_cast<uint8_t>(i % 80)); }, true},
      {"interrupts off and on",
       [](Machine&, int i) { i % 2 ? DisableInterrupts() : EnableInterrupts(); }, true},
      {"a file read",
       [](Machine& m, int) {
         FileSeekChecked(m.reading, 0);
         uint8_t b;
         FileReadExact(m.reading, &b, 1);
       },
       true},
      {"a file written", [](Machine& m, int) { FileWriteChecked(m.writing, "w", 1); }, true},
      {"the mouse moved by the program",
       [](Machine&, int i) { Int33h_SetPosition(static_cast<uint16_t>(i), 10); }, true},
      {"the mouse's limits",
       [](Machine&, int i) { Int33h_SetHorizontalLimits(0, static_cast<uint16_t>(100 + i)); },
       true},
      {"a tone and silence",
       [](Machine&, int i) { i % 2 ? SpeakerSilence() : SpeakerTone(440 + i); }, true},
      {"a CD play and stop",
       [](Machine&, int i) {
         if (i % 2) {
           CdAudioStop();
         } else {
           CdAudioPlay(RedBookAddress{0, 2, 0, 0}, 75);
         }
       },
       true},
      // Reads change nothing the program can see: such a loop waits like any other.
      {"nothing", [](Machine&, int) {}, false},
      {"the video mode read", [](Machine&, int) { Int10h_GetMode(); }, false},
      {"the card's memory read", [](Machine&, int i) { WindowRead(i); }, false},
      {"a file's size", [](Machine& m, int) { FileSizeChecked(m.reading); }, false},
  };
  for (const Row& row : rows) {
    Machine m;
    // The poll between the steps always gets the same answer: no key is waiting.
    int code = ExitCodeOf([&] {
      for (int i = 0; i < 200; ++i) {
        row.act(m, i);
        KeyPressed();
      }
    });
    if (row.progress) {
      EXPECT_EQ(code, -1) << row.name;
      EXPECT_LT(MachineMicros(), kInputAt) << row.name << ": the machine idled";
    } else {
      EXPECT_GE(MachineMicros(), kInputAt) << row.name << ": the machine did not idle";
    }
  }
}

TEST(IdleDetection, APollWithNothingChangingSleepsUntilItsAnswerCanChange) {
  struct Row {
    const char* name;
    std::function<void()> poll;
    // The machine's clock must reach `from` within a few polls, and be no later than `to`.
    std::function<uint64_t()> from, to;
  };
  auto at = [](uint64_t t) { return [t] { return t; }; };
  const Row rows[] = {
      {"a key waiting", [] { KeyPressed(); }, at(kInputAt), at(kInputAt)},
      {"the mouse's state",
       [] {
         uint16_t bx, cx, dx;
         Int33h_GetState(&bx, &cx, &dx);
       },
       at(kInputAt), at(kInputAt)},
      {"the retrace bit", [] { InPort(0x3DA); }, [] { return NextRetraceEdge(0); },
       [] { return NextRetraceEdge(0) + 16 * kPortMicros; }},
      {"the tick count", [] { BiosTicks(); }, at(kFirstTick), at(kFirstTick)},
      {"the time of day", [] { DosGetTime(); }, at(kFirstTick), at(kFirstTick)},
      {"the date", [] { DosGetDate(); }, at(kFirstTick), at(kFirstTick)},
      {"the CD's status", [] { CdGetDiscInfo(&DiscInfo); }, at(kCdRecheckMicros),
       at(16 * kCdRequestMicros + kCdRecheckMicros)},
  };
  for (const Row& row : rows) {
    Machine m;
    const uint64_t from = row.from(), to = row.to();
    int polls = 0;
    while (MachineMicros() < from && polls < 100) {
      row.poll();
      ++polls;
    }
    EXPECT_LE(polls, 16) << row.name << ": the machine spun";
    EXPECT_GE(MachineMicros(), from) << row.name;
    EXPECT_LE(MachineMicros(), to) << row.name << ": it slept past the change";
  }
}

TEST(IdleDetection, AReadKeyWithNoKeySleepsUntilOneComes) {
  Machine m;
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_EQ(MachineMicros(), kInputAt);
}

TEST(IdleDetection, EmptyingTheKeyboardBufferEndsAtOnceWhateverIsWaiting) {
  for (int keys : {1, 7, 16, 40, 200}) {
    // All at once into the BIOS buffer, as a window's keys come: beyond 15 each is dropped with
    // the BIOS's beep.
    {
      Machine m;
      for (int i = 0; i < keys; ++i) KeyboardHostPush(0x1E61);
      EmptyKeyboardBuffer();
      EXPECT_LT(MachineMicros(), kInputAt) << keys;
      EXPECT_FALSE(KeyboardKeyWaiting()) << keys;
      const int kept = std::min(keys, kKeyboardBufferKeys);
      EXPECT_EQ(Count(m.Trace(), " key 1e61\n"), kept) << keys;
      EXPECT_EQ(Count(m.Trace(), " beep\n"), keys - kept) << keys;
    }
    // Typed by a script in one moment: the script waits for room, and every key is taken.
    {
      TestMachineOptions o;
      o.script = "type " + std::string(static_cast<size_t>(keys), 'a') + "\nwait 20000\nkey x\n";
      o.settings.tracePath = "trace.txt";
      TestMachine machine(o);
      EmptyKeyboardBuffer();
      EXPECT_LT(MachineMicros(), kInputAt) << keys;
      std::string trace = machine.ReadFile("trace.txt");
      EXPECT_EQ(Count(trace, " key 1e61\n"), keys) << keys;
      EXPECT_EQ(Count(trace, " beep\n"), 0) << keys;
    }
  }
}

}  // namespace
