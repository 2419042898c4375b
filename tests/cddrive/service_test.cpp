// The drive service as programs meet it: started on demand, playing on after its client,
// shared by clients, refusing strangers and garbage, ending when idle. Each test has its own
// socket directory and capture file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cddrive/client.h"
#include "cddrive/service.h"
#include "tests/cddrive/discs.h"
#include "tests/support/eventually.h"

namespace {

// Whether a process has ended (gone, or a zombie nobody reaped yet), waiting for it a while.
bool Ended(pid_t pid) {
  return Eventually(
      [&] {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t paren = text.rfind(") ");
        return paren == std::string::npos || text[paren + 2] == 'Z' || text[paren + 2] == 'X';
      },
      60);
}

// Five short tracks in one BIN: 40, 50, 30, 45 and 35 sectors.
const uint32_t kSectors[] = {40, 50, 30, 45, 35};

struct ServiceTest : ::testing::Test {
  ScratchDir dir;
  std::string runtime = dir / "run", capture = dir / "capture.wav";

  void SetUp() override {
    std::filesystem::create_directory(runtime);
    std::string sheet = "FILE disc.bin BINARY\n";
    uint32_t at = 0;
    for (int t = 1; t <= 5; ++t) {
      AppendBin(dir / "disc.bin", t, kSectors[t - 1]);
      char line[64];
      std::snprintf(line, sizeof line, "TRACK %02d AUDIO\nINDEX 01 %02u:%02u:%02u\n", t, at / 4500,
                    at / 75 % 60, at % 75);
      sheet += line;
      at += kSectors[t - 1];
    }
    dir.Write("disc.cue", sheet);
    setenv("KOLIBRI_CD_CAPTURE", capture.c_str(), 1);
    setenv("KOLIBRI_CD_IDLE", "1", 1);
    // What the sanitizers find in a service a test starts is written where the test looks.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      const char* old = std::getenv(name);
      saved.emplace_back(name, old ? old : "");
      std::string value =
          (old && *old ? std::string(old) + ":" : "") + "log_path=" + dir / "sanitizer";
      setenv(name, value.c_str(), 1);
    }
  }

  void TearDown() override {
    EXPECT_TRUE(WaitForServiceEnd());
    if (pid_t last = LockHolder()) {
      EXPECT_TRUE(Ended(last)) << "service " << last;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
      if (entry.path().filename().string().rfind("sanitizer", 0) != 0) continue;
      std::ifstream in(entry.path());
      ADD_FAILURE() << "a drive service's sanitizer report:\n" << in.rdbuf();
    }
    for (const auto& [name, value] : saved) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    unsetenv("SDL_AUDIODRIVER");
  }
  std::vector<std::pair<std::string, std::string>> saved;

  // The process that took the directory's lock last, as it wrote there.
  pid_t LockHolder() {
    std::ifstream in(runtime + "/kolibri-cd/lock");
    long pid = 0;
    in >> pid;
    return static_cast<pid_t>(pid);
  }

  cd::ClientOptions Options(const std::string& disc = "") {
    cd::ClientOptions o;
    o.dir = runtime + "/kolibri-cd";
    o.helper = KOLIBRI_CD_HELPER;
    o.source = disc.empty() ? dir / "disc.cue" : disc;
    return o;
  }

  std::string SocketPath() { return runtime + "/kolibri-cd/drive"; }

  // The service ends by itself once idle; tests wait for it so that none is left behind.
  bool WaitForServiceEnd() {
    return Eventually(
        [&] {
          struct stat st;
          return stat(SocketPath().c_str(), &st) != 0;
        },
        60);
  }

  // Whether the client's drive becomes ready within `seconds`, asking again and again.
  static bool ReadyWithin(cd::DriveClient* client, int seconds) {
    CdDiscInfo toc;
    bool playing;
    return Eventually([&] { return client->Disc(&toc, &playing) == CdStatus::Ready; }, seconds,
                      100);
  }

  // The service's process, as it tells.
  pid_t ServicePid(cd::DriveClient* client) {
    cd::Reply state;
    return client->State(&state) ? static_cast<pid_t>(state.pid) : 0;
  }

  // The samples in the capture file once it holds `frames` stereo frames (or after a minute).
  std::vector<int16_t> Captured(size_t frames) {
    std::vector<int16_t> s;
    Eventually(
        [&] {
          std::ifstream in(capture, std::ios::binary);
          std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
          // A capture of the header alone has no samples to copy yet.
          const size_t samples = bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0;
          if (samples > 0) {
            s.resize(samples);
            std::memcpy(s.data(), bytes.data() + 44, samples * 2);
          }
          return s.size() >= frames * 2;
        },
        60);
    return s;
  }

  // Asks the drive until it no longer plays; whether it stopped within a minute.
  bool PlayEnds(cd::DriveClient& client) {
    CdDiscInfo toc;
    bool playing = true;
    return Eventually([&] { return client.Disc(&toc, &playing) == CdStatus::Ready && !playing; },
                      60);
  }

  // Whether the service still holds a raw connection (it has not closed it).
  static bool IsOpen(int fd) {
    uint8_t byte;
    ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n < 0 && errno == EAGAIN;
  }
  static int Open(const std::vector<int>& fds) {
    return static_cast<int>(std::count_if(fds.begin(), fds.end(), IsOpen));
  }

  // A raw connection to the service, for what a client of ours never sends.
  int Raw() {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", SocketPath().c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
  }
};

uint32_t Start(int track) {
  uint32_t at = 150;
  for (int t = 1; t < track; ++t) at += kSectors[t - 1];
  return at;
}

TEST_F(ServiceTest, PlaysFromTrackThreeToTheEndExactlyAndEndsByItself) {
  cd::DriveClient client(Options());
  CdDiscInfo toc;
  bool playing = true;
  ASSERT_EQ(client.Disc(&toc, &playing), CdStatus::Ready);
  EXPECT_FALSE(playing);
  EXPECT_EQ(toc.first, 1);
  EXPECT_EQ(toc.last, 5);
  EXPECT_EQ(toc.tracks[3].start, Start(3));
  EXPECT_EQ(toc.leadOut, Start(6));
  ASSERT_EQ(client.Play(toc.tracks[3].start, toc.leadOut - toc.tracks[3].start, &playing),
            CdStatus::Ready);
  EXPECT_TRUE(playing);
  ASSERT_EQ(client.Disc(&toc, &playing), CdStatus::Ready);
  EXPECT_TRUE(playing) << "busy while the range plays";
  // 110 sectors: under a second and a half. Then the drive is no longer busy.
  EXPECT_TRUE(PlayEnds(client));
  std::vector<int16_t> want;
  for (int t = 3; t <= 5; ++t) {
    std::vector<int16_t> s = TrackSamples(t, kSectors[t - 1]);
    want.insert(want.end(), s.begin(), s.end());
  }
  std::vector<int16_t> got = Captured(want.size() / 2);
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << "the capture holds exactly tracks 3-5";
}

TEST_F(ServiceTest, TheWindowsVolumeReachesThePlay) {
  // Asked for before any service runs, the level goes with the play.
  cd::DriveClient client(Options());
  client.SetVolume(50);
  CdDiscInfo toc;
  bool playing;
  ASSERT_EQ(client.Disc(&toc, &playing), CdStatus::Ready);
  ASSERT_EQ(client.Play(toc.tracks[3].start, kSectors[2], &playing), CdStatus::Ready);
  std::vector<int16_t> want = TrackSamples(3, kSectors[2]);
  for (int16_t& s : want) s = static_cast<int16_t>(s * 50 / 100);
  std::vector<int16_t> got = Captured(want.size() / 2);
  EXPECT_TRUE(got == want) << "track 3 at half its level";
  // Muted by another program while the service runs: the next play is silent.
  cd::DriveClient other(Options());
  other.SetVolume(0);
  ASSERT_EQ(other.Play(toc.tracks[4].start, kSectors[3], &playing), CdStatus::Ready);
  got = Captured(want.size() / 2 + kSectors[3] * cd::kSamplesPerSector / 2);
  ASSERT_EQ(got.size(), want.size() + kSectors[3] * cd::kSamplesPerSector);
  EXPECT_TRUE(std::all_of(got.begin() + static_cast<ptrdiff_t>(want.size()), got.end(),
                          [](int16_t s) { return s == 0; }));
}

TEST_F(ServiceTest, PlaysThroughSdlAudio) {
  // SDL's disk driver stands in for the speakers: what reaches the device lands in a file.
  unsetenv("KOLIBRI_CD_CAPTURE");
  std::string device = dir / "device.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", device.c_str(), 1);
  cd::DriveClient client(Options());
  bool playing;
  ASSERT_EQ(client.Play(Start(2), kSectors[1], &playing), CdStatus::Ready);
  EXPECT_TRUE(playing);
  EXPECT_TRUE(PlayEnds(client));
  cd::Reply state;
  ASSERT_TRUE(client.State(&state));
  EXPECT_EQ(state.message, "") << "the device opened";
  std::vector<int16_t> want = TrackSamples(2, kSectors[1]);
  std::string bytes;
  // The device plays what was queued, then silence.
  Eventually(
      [&] {
        std::ifstream in(device, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return bytes.size() > want.size() * 2 + 44100 * 4;
      },
      60);
  std::string wanted(reinterpret_cast<const char*>(want.data()), want.size() * 2);
  size_t at = bytes.find(wanted.substr(0, 4096));
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(bytes.compare(at, wanted.size(), wanted), 0) << "the whole track reached the device";
  unsetenv("SDL_AUDIODRIVER");
}

TEST_F(ServiceTest, PlayOutlivesItsClientAndASecondClientSeesAndStopsIt) {
  bool playing;
  {
    cd::DriveClient first(Options());
    ASSERT_EQ(first.Play(Start(1), Start(6) - Start(1), &playing), CdStatus::Ready);
  }
  cd::DriveClient second(Options(dir / "ignored.cue"));
  CdDiscInfo toc;
  ASSERT_EQ(second.Disc(&toc, &playing), CdStatus::Ready);
  EXPECT_TRUE(playing);
  cd::Reply state;
  ASSERT_TRUE(second.State(&state));
  EXPECT_EQ(state.source, dir / "disc.cue") << "the disc in the drive holds";
  EXPECT_GE(state.position, Start(1));
  ASSERT_EQ(second.Stop(&playing), CdStatus::Ready);
  EXPECT_FALSE(playing);
  ASSERT_EQ(second.Disc(&toc, &playing), CdStatus::Ready);
  EXPECT_FALSE(playing);
  // A stopped play writes nothing more: what the capture holds now is all it will hold.
  std::vector<int16_t> got = Captured(0);
  std::vector<int16_t> all = TrackSamples(1, kSectors[0]);
  EXPECT_LT(got.size(), all.size()) << "STOP stopped it within track 1";
  EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin()));
}

TEST_F(ServiceTest, DiscsChangeAndABadSheetLeavesTheDriveEmpty) {
  dir.Write("bad.cue", "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00\n");
  cd::DriveClient client(Options(dir / "bad.cue"));
  CdDiscInfo toc;
  bool playing;
  EXPECT_EQ(client.Disc(&toc, &playing), CdStatus::NoDisc);
  cd::Reply state;
  ASSERT_TRUE(client.State(&state));
  EXPECT_EQ(state.message, "bad.cue:3: '00:00' is not mm:ss:ff");
  std::string error;
  EXPECT_TRUE(client.Insert(dir / "disc.cue", &error)) << error;
  EXPECT_EQ(client.Disc(&toc, &playing), CdStatus::Ready);
  client.Eject();
  EXPECT_EQ(client.Disc(&toc, &playing), CdStatus::NoDisc);
  EXPECT_TRUE(client.Insert("", &error)) << "the last disc again: " << error;
  EXPECT_EQ(client.Disc(&toc, &playing), CdStatus::Ready);
  EXPECT_FALSE(client.Insert(dir / "bad.cue", &error));
  EXPECT_EQ(error, "bad.cue:3: '00:00' is not mm:ss:ff");
  EXPECT_EQ(client.Disc(&toc, &playing), CdStatus::NoDisc);
}

TEST_F(ServiceTest, GarbageIsAnsweredAndTheServiceLivesOn) {
  cd::DriveClient client(Options());
  CdDiscInfo toc;
  bool playing;
  ASSERT_EQ(client.Disc(&toc, &playing), CdStatus::Ready);
  struct Case {
    std::vector<uint8_t> packet;
    cd::Result result;
  };
  std::vector<uint8_t> play = cd::EncodeRequest(cd::MakeRequest(cd::Op::Play, 150, 75));
  std::vector<uint8_t> shortPlay(play.begin(), play.end() - 1);
  shortPlay[6] = 7;
  std::vector<uint8_t> unknown = cd::EncodeRequest(cd::MakeRequest(cd::Op::Stop));
  unknown[4] = 99;
  std::vector<uint8_t> loud = cd::EncodeRequest(cd::MakeRequest(cd::Op::Volume, 101));
  std::vector<uint8_t> huge(cd::kMaxRequest + 100, 0x41);
  std::vector<uint8_t> longPath = cd::EncodeRequest(cd::MakeRequest(cd::Op::Insert));
  longPath[6] = 0xff;
  longPath[7] = 0xff;
  longPath.resize(8 + 0xffff, 'a');
  Case cases[] = {
      {{'h', 'e', 'l', 'l', 'o'}, cd::Result::Malformed},
      {{0}, cd::Result::Malformed},
      {shortPlay, cd::Result::Malformed},
      {unknown, cd::Result::Unknown},
      {loud, cd::Result::Malformed},
      {huge, cd::Result::TooLarge},
      {longPath, cd::Result::TooLarge},
  };
  int fd = Raw();
  for (const Case& c : cases) {
    ASSERT_EQ(send(fd, c.packet.data(), c.packet.size(), 0), static_cast<ssize_t>(c.packet.size()));
    uint8_t buffer[cd::kMaxReply];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    cd::Reply reply;
    ASSERT_TRUE(n > 0 && cd::DecodeReply(buffer, static_cast<size_t>(n), &reply));
    EXPECT_EQ(reply.result, c.result);
  }
  // A client that goes away before its answer: a request arrives whole or not at all (one
  // packet), so its PLAY is carried out and the service carries on.
  send(fd, play.data(), play.size(), 0);
  close(fd);
  ASSERT_EQ(client.Disc(&toc, &playing), CdStatus::Ready);
  EXPECT_EQ(toc.last, 5);
  // Past 64 connections, the one silent longest makes room: 70 that say nothing lock out no
  // client that speaks. The client, silent since its last request, loses its connection
  // first, then the first six; its new connection closes one more.
  std::vector<int> many;
  for (int i = 0; i < 70; ++i) many.push_back(Raw());
  EXPECT_TRUE(Eventually([&] { return Open(many) <= 64; }, 60));
  EXPECT_EQ(Open(many), 64);
  ASSERT_EQ(client.Disc(&toc, &playing), CdStatus::Ready);
  EXPECT_EQ(Open(many), 63) << "its answer came after the room was made";
  for (size_t i = 0; i < many.size(); ++i) {
    EXPECT_EQ(IsOpen(many[i]), i >= 7) << "the oldest are closed, connection " << i;
  }
  for (int m : many) close(m);
}

TEST_F(ServiceTest, TheLargestRepliesReachTheirClients) {
  // A disc whose path is nearly as long as a path can be: its State is the largest reply.
  std::filesystem::path deep = dir.path;
  while (deep.string().size() < 3800) deep /= std::string(240, 'd');
  std::filesystem::create_directories(deep);
  std::filesystem::copy_file(dir / "disc.bin", deep / "disc.bin");
  std::filesystem::copy_file(dir / "disc.cue", deep / "disc.cue");
  std::string sheet = (deep / "disc.cue").string();
  ASSERT_LT(sheet.size(), cd::kMaxPath);
  cd::DriveClient client(Options());
  std::string error;
  ASSERT_TRUE(client.Insert(sheet, &error)) << error;
  cd::Reply state;
  ASSERT_TRUE(client.State(&state));
  EXPECT_EQ(state.source, sheet);
  std::string command =
      std::string(KOLIBRI_CD_HELPER) + " --status --dir " + runtime + "/kolibri-cd";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << output;
  EXPECT_NE(output.find("holds: " + sheet + "\n"), std::string::npos) << output;
  // A refused disc of such a path is answered as that.
  EXPECT_FALSE(client.Insert(sheet + "x", &error));
  EXPECT_EQ(error, "disc.cuex: cannot open the sheet: No such file or directory");
}

TEST_F(ServiceTest, AnotherUsersConnectionIsRefused) {
  EXPECT_TRUE(cd::PeerAllowed(1000, 1000));
  EXPECT_FALSE(cd::PeerAllowed(1001, 1000));
  EXPECT_FALSE(cd::PeerAllowed(0, 1000));
  if (getuid() != 0) GTEST_SKIP() << "a connection as another user needs root";
  cd::DriveClient client(Options());
  CdDiscInfo toc;
  bool playing;
  ASSERT_EQ(client.Disc(&toc, &playing), CdStatus::Ready);
  // Open the way to the socket, so that only the service's own check stands in between.
  chmod(dir.path.c_str(), 0755);
  chmod(runtime.c_str(), 0755);
  chmod((runtime + "/kolibri-cd").c_str(), 0755);
  chmod(SocketPath().c_str(), 0666);
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    int fd = Raw();
    uint8_t buffer[cd::kMaxReply];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    cd::Reply reply;
    bool refused = n > 0 && cd::DecodeReply(buffer, static_cast<size_t>(n), &reply) &&
                   reply.result == cd::Result::Refused;
    // Nothing more comes on that connection.
    n = recv(fd, buffer, sizeof buffer, 0);
    _exit(!refused ? 1 : n > 0 ? 3 : 0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(client.Disc(&toc, &playing), CdStatus::Ready);
  chmod((runtime + "/kolibri-cd").c_str(), 0700);
}

TEST_F(ServiceTest, EndsWhenIdleAndIsStartedAgain) {
  {
    cd::DriveClient client(Options());
    CdDiscInfo toc;
    bool playing;
    ASSERT_EQ(client.Disc(&toc, &playing), CdStatus::Ready);
    struct stat st;
    ASSERT_EQ(stat(SocketPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((runtime + "/kolibri-cd").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A client that speaks keeps it, past its idle time of a second.
    pid_t pid = ServicePid(&client);
    for (int i = 0; i < 6; ++i) {
      usleep(300000);
      EXPECT_EQ(client.Disc(&toc, &playing), CdStatus::Ready);
    }
    EXPECT_EQ(ServicePid(&client), pid);
  }
  // A connection that says nothing does not: it is dropped, and the service ends.
  int silent = Raw();
  EXPECT_TRUE(WaitForServiceEnd());
  close(silent);
  cd::DriveClient again(Options());
  CdDiscInfo toc;
  bool playing;
  EXPECT_EQ(again.Disc(&toc, &playing), CdStatus::Ready);
}

TEST_F(ServiceTest, AServiceThatStopsAnsweringIsNotReadyThenReplaced) {
  cd::DriveClient client(Options());
  CdDiscInfo toc;
  bool playing;
  ASSERT_EQ(client.Disc(&toc, &playing), CdStatus::Ready);
  pid_t stopped = ServicePid(&client);
  ASSERT_GT(stopped, 1);
  kill(stopped, SIGSTOP);
  // The answer does not come within the client's time: not ready, and no hang.
  EXPECT_EQ(client.Disc(&toc, &playing), CdStatus::NotReady);
  EXPECT_EQ(client.LastReach(), cd::Reach::NoAnswer);
  // Meanwhile a new service takes the stuck one's place and ends it.
  EXPECT_TRUE(ReadyWithin(&client, 60));
  EXPECT_TRUE(Ended(stopped));
  pid_t replacement = ServicePid(&client);
  ASSERT_GT(replacement, 1);
  EXPECT_NE(replacement, stopped);
  // One that dies is started anew by a later request.
  kill(replacement, SIGKILL);
  EXPECT_TRUE(Ended(replacement));
  EXPECT_TRUE(ReadyWithin(&client, 60));
}

TEST_F(ServiceTest, SignalsEndAPlayingServiceCleanly) {
  const struct {
    int signal;
    bool speakers;  // through SDL, which would take the signals over
  } cases[] = {{SIGTERM, true}, {SIGINT, false}, {SIGHUP, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    std::string device = dir / "device.raw";
    if (c.speakers) {
      unsetenv("KOLIBRI_CD_CAPTURE");
      setenv("SDL_AUDIODRIVER", "disk", 1);
      setenv("SDL_DISKAUDIOFILE", device.c_str(), 1);
    } else {
      setenv("KOLIBRI_CD_CAPTURE", capture.c_str(), 1);
    }
    cd::DriveClient client(Options());
    bool playing;
    ASSERT_EQ(client.Play(Start(1), Start(6) - Start(1), &playing), CdStatus::Ready);
    EXPECT_TRUE(playing);
    pid_t pid = ServicePid(&client);
    ASSERT_GT(pid, 1);
    kill(pid, c.signal);
    EXPECT_TRUE(Ended(pid));
    struct stat st;
    EXPECT_NE(stat(SocketPath().c_str(), &st), 0) << "the socket is removed";
    int lock = open((runtime + "/kolibri-cd/lock").c_str(), O_RDWR);
    EXPECT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0) << "the lock is free";
    close(lock);
  }
}

TEST_F(ServiceTest, AServiceWhoseSocketIsGoneEndsItsPlay) {
  cd::DriveClient client(Options());
  bool playing;
  ASSERT_EQ(client.Play(Start(1), Start(6) - Start(1), &playing), CdStatus::Ready);
  pid_t pid = ServicePid(&client);
  ASSERT_GT(pid, 1);
  ASSERT_EQ(unlink(SocketPath().c_str()), 0);
  EXPECT_TRUE(Ended(pid));
}

TEST_F(ServiceTest, ACaptureThatIsNotARegularFileIsNeitherEmptiedNorWaitedOn) {
  std::string fifo = dir / "fifo", folder = dir / "folder";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder);
  const struct {
    std::string path, problem;
  } cases[] = {
      {fifo, "cannot write " + fifo + ": not a regular file"},
      {"/dev/null", "cannot write /dev/null: not a regular file"},
      {folder, "cannot write " + folder + ": Is a directory"},
  };
  for (const auto& c : cases) {
    setenv("KOLIBRI_CD_CAPTURE", c.path.c_str(), 1);
    cd::DriveClient client(Options());
    cd::Reply state;
    ASSERT_TRUE(client.State(&state)) << c.path;
    EXPECT_EQ(state.message, c.problem);
    CdDiscInfo toc;
    bool playing;
    EXPECT_EQ(client.Play(Start(2), kSectors[1], &playing), CdStatus::Ready) << "it plays silently";
    client.Stop(&playing);
    EXPECT_TRUE(ServicePid(&client) > 0);
    client.Eject();
    EXPECT_EQ(client.Disc(&toc, &playing), CdStatus::NoDisc);
    // The next case's service starts with its own capture.
    pid_t pid = ServicePid(&client);
    ASSERT_GT(pid, 1);
    kill(pid, SIGTERM);
    EXPECT_TRUE(Ended(pid));
  }
  struct stat st;
  EXPECT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ServiceTest, WithoutAServiceRequestsAnswerNotReady) {
  cd::ClientOptions o = Options();
  o.helper = dir / "no-such-helper";
  cd::DriveClient client(o);
  CdDiscInfo toc;
  bool playing = true;
  EXPECT_EQ(client.Disc(&toc, &playing), CdStatus::NotReady);
  EXPECT_FALSE(playing);
  EXPECT_EQ(client.Play(150, 75, &playing), CdStatus::NotReady);
  // A directory of another user is not used.
  if (getuid() == 0) {
    std::string foreign = dir / "foreign";
    mkdir(foreign.c_str(), 0700);
    chown(foreign.c_str(), 65534, 65534);
    cd::ClientOptions f = Options();
    f.dir = foreign;
    cd::DriveClient stranger(f);
    EXPECT_EQ(stranger.Disc(&toc, &playing), CdStatus::NotReady);
  }
}

}  // namespace

namespace {

// A service started by hand with an idle time that makes no sense says so and does not start.
TEST(ServiceSettings, AnIdleTimeThatMakesNoSenseEndsTheServiceBeforeItStarts) {
  ScratchDir dir;
  for (const char* idle : {"soon", "-1", "0"}) {
    std::string command = std::string("KOLIBRI_CD_IDLE=") + idle + " " + KOLIBRI_CD_HELPER +
                          " --dir " + (dir / "run") + " --disc empty 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 125) << idle << ": " << output;
    EXPECT_EQ(output,
              std::string("kolibri-cd: KOLIBRI_CD_IDLE must be seconds, more than 0 (not '") +
                  idle + "')\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "run/drive")) << idle;
  }
}

}  // namespace
