// A companion started with a window's link, as the window host starts it: its frames come to
// the window, the window's input ends it, and it ends when the window has gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/core/child.h"
#include "host/core/screenlink.h"
#include "tests/scenarios/run.h"
#include "tests/support/eventually.h"

namespace fs = std::filesystem;

namespace {

using screenlink::Message;
using screenlink::Packet;
using screenlink::Received;

// The exit code of `pid` once it has ended (-2 for a signal); -1 when it is still running after
// a generous time, and it is then ended.
int ExitOf(pid_t pid) {
  int code = -1;
  Eventually(
      [&] {
        int status;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        return true;
      },
      60, 20);
  if (code == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return code;
}

// Runs `program` in a copy of the issue (with `files` written into it and `env` set) with
// `whileRunning` as its window; the copy's directory in `*directory`.
bool RunLinked(const std::string& name, int fd, const std::function<void(pid_t)>& whileRunning,
               const std::string& program = "durudare.v6",
               const std::map<std::string, std::string>& files = {},
               std::map<std::string, std::string> env = {}, std::string* directory = nullptr) {
  Scenario s;
  s.name = name;
  s.program = "durudare.v6";
  s.script = "key a\n";
  s.files = files;
  std::string dir = RunScenario(s).directory;
  if (directory) *directory = dir;
  std::string previous = fs::current_path().string();
  fs::current_path(dir);
  env["ASAN_OPTIONS"] = "detect_leaks=0";
  for (auto& [key, value] : env) {
    if (value.find("$DIR") == 0) value = dir + value.substr(4);
    setenv(key.c_str(), value.c_str(), 1);
  }
  ChildDisplay display;
  display.fd = fd;
  display.whileRunning = whileRunning;
  bool started = RunChild(program, "", "", nullptr, &display);
  for (const auto& entry : env) unsetenv(entry.first.c_str());
  fs::current_path(previous);
  return started;
}

// Whether a text row of the companion's screen begins with `text`.
bool RowBegins(const screenlink::CompanionScreen& screen, int row, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (screen.Text()[(static_cast<size_t>(row) * kTextColumns + i) * 2] !=
        static_cast<uint8_t>(text[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

TEST(LinkedCompanion, ShowsInTheWindowAndEndsAsTheWindowSays) {
  const struct {
    const char* how;
    int code;
  } kCases[] = {{"key", 0}, {"button", 0}, {"close", 255}, {"kill", -2}};
  for (const auto& c : kCases) {
    screenlink::CompanionScreen screen;
    std::string error;
    ASSERT_TRUE(screen.Open(16667, 80, &error)) << error;
    bool framed = false, gone = false;
    int code = -1;
    bool started = RunLinked(std::string("linked-") + c.how, screen.ChildEnd(), [&](pid_t pid) {
      screen.Watch(pid, [] {});
      std::vector<Packet> packets;
      // The rotozoom's picture: 320 x 200, its texture everywhere.
      framed = Eventually(
          [&] {
            screen.Collect(&packets);
            for (const Packet& p : packets) {
              if (p.type == Message::Frame) screen.Accept();
            }
            if (screen.Display().width != 320) return false;
            int lit = 0;
            for (int i = 0; i < 64000; i += 97) lit += screen.Memory()[i] != 0;
            return lit > 600;
          },
          60);
      Packet p;
      if (c.how == std::string("key")) {
        p.type = Message::Key;
        p.a = 0x3920;
        screen.Send(p);
      } else if (c.how == std::string("button")) {
        p.type = Message::Button;
        p.a = 1;
        p.b = 1;
        screen.Send(p);
      } else if (c.how == std::string("close")) {
        p.type = Message::Close;
        screen.Send(p);
      } else {
        kill(pid, SIGKILL);
      }
      gone = Eventually(
          [&] {
            bool ended = screen.Collect(&packets);
            for (const Packet& q : packets) {
              if (q.type == Message::Frame) screen.Accept();
            }
            return ended;
          },
          60);
      code = ExitOf(pid);
    });
    EXPECT_TRUE(started) << c.how;
    EXPECT_TRUE(framed) << c.how << ": no picture of the rotozoom came";
    EXPECT_TRUE(gone) << c.how << ": the window did not see the companion go";
    EXPECT_EQ(code, c.code) << c.how;
  }
}

// The window gone (its program died), the companion ends as when its window is closed.
TEST(LinkedCompanion, EndsWhenItsWindowHasGone) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
  int memory = memfd_create("test-screen", MFD_CLOEXEC);
  ASSERT_GE(memory, 0);
  ASSERT_EQ(ftruncate(memory, sizeof(screenlink::SharedScreen)), 0);
  Packet welcome;
  welcome.type = Message::Welcome;
  welcome.a = 16667;
  ASSERT_TRUE(screenlink::SendPacket(ends[0], welcome, memory));
  close(memory);
  bool framed = false;
  int code = -1;
  bool started = RunLinked("linked-gone", ends[1], [&](pid_t pid) {
    close(ends[1]);
    framed = Eventually(
        [&] {
          Packet p;
          return screenlink::ReceivePacket(ends[0], &p) == Received::Packet &&
                 p.type == Message::Frame;
        },
        60);
    close(ends[0]);
    code = ExitOf(pid);
  });
  EXPECT_TRUE(started);
  EXPECT_TRUE(framed) << "no frame came";
  EXPECT_EQ(code, 255) << "the companion did not end with its window";
}

// The window's sound level is the companion's drive's too: the player started from a muted
// window plays its track silently, from one at 80 % audibly.
TEST(LinkedCompanion, TheDrivesMusicFollowsTheWindowsSound) {
  const std::string loud(2352 * 75, '\x40');  // a second of loud audio
  const struct {
    int volume;
    bool heard;
  } kCases[] = {{0, false}, {80, true}};
  for (const auto& c : kCases) {
    char pattern[] = "/tmp/kolibri-linked-XDG-XXXXXX";
    std::string runtime = mkdtemp(pattern);
    screenlink::CompanionScreen screen;
    std::string error;
    ASSERT_TRUE(screen.Open(16667, c.volume, &error)) << error;
    std::string directory, capture;
    bool asked = false;
    int code = -1;
    const std::string name = "linked-volume-" + std::to_string(c.volume);
    bool started = RunLinked(
        name, screen.ChildEnd(),
        [&](pid_t pid) {
          screen.Watch(pid, [] {});
          std::vector<Packet> packets;
          // The question for a track, on row 4.
          asked = Eventually(
              [&] {
                screen.Collect(&packets);
                for (const Packet& p : packets) {
                  if (p.type == Message::Frame) screen.Accept();
                }
                return RowBegins(screen, 3, "Melyik");
              },
              60);
          for (uint32_t key : {0x0231u, 0x1C0Du}) {  // "1", Enter
            Packet p;
            p.type = Message::Key;
            p.a = key;
            screen.Send(p);
          }
          code = ExitOf(pid);
        },
        "krg.prg",
        {{"d.cue", "FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"}, {"d.bin", loud}},
        {{"XDG_RUNTIME_DIR", runtime},
         {"KOLIBRI_CD", "$DIR/d.cue"},
         {"KOLIBRI_CD_IDLE", "2"},
         {"KOLIBRI_CD_CAPTURE", runtime + "/capture.wav"}},
        &directory);
    EXPECT_TRUE(started);
    EXPECT_TRUE(asked) << c.volume << ": the player did not ask for a track";
    EXPECT_EQ(code, 0) << c.volume;
    // The whole track reaches the capture.
    std::string wav;
    Eventually(
        [&] {
          wav = ReadText(runtime + "/capture.wav");
          return wav.size() >= 44 + loud.size();
        },
        60, 100);
    ASSERT_EQ(wav.size(), 44 + loud.size()) << c.volume;
    EXPECT_EQ(wav.find_first_not_of('\0', 44) != std::string::npos, c.heard) << c.volume;
    fs::remove_all(runtime);
  }
}
