// The drive service's messages at their largest, the drive's answers while a disc is read, and
// the client's ways with a service that is busy, drops it, or does not answer.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "cddrive/client.h"
#include "cddrive/service.h"
#include "tests/cddrive/discs.h"

namespace {

// A text of `n` bytes of two-byte characters, so that a cut can fall inside one.
std::string Accents(size_t n) {
  std::string s;
  while (s.size() + 2 <= n) s += "\xC3\xA9";
  if (s.size() < n) s += "x";
  return s;
}

bool ValidUtf8Cut(const std::string& s) {
  return s.empty() || (static_cast<uint8_t>(s.back()) & 0xC0) != 0xC0;
}

TEST(DriveProtocol, EveryRequestAndReplyAtItsLargestFitsAndComesBackWhole) {
  std::vector<cd::Request> requests = {
      cd::MakeRequest(cd::Op::Toc),
      cd::MakeRequest(cd::Op::Play, 0xFFFFFFFF, 0xFFFFFFFF),
      cd::MakeRequest(cd::Op::Stop),
      cd::MakeRequest(cd::Op::Insert, 0, 0, "/" + Accents(cd::kMaxPath - 1)),
      cd::MakeRequest(cd::Op::Eject),
      cd::MakeRequest(cd::Op::State),
      cd::MakeRequest(cd::Op::Volume, cd::kFullVolume),
  };
  for (const cd::Request& r : requests) {
    SCOPED_TRACE(static_cast<int>(r.op));
    std::vector<uint8_t> bytes = cd::EncodeRequest(r);
    EXPECT_LE(bytes.size(), cd::kMaxRequest);
    cd::Request back;
    ASSERT_EQ(cd::DecodeRequest(bytes.data(), bytes.size(), false, &back), cd::Result::Ready);
    EXPECT_EQ(back.op, r.op);
    EXPECT_EQ(back.start, r.start);
    EXPECT_EQ(back.path, r.path);
  }

  CdDiscInfo full;
  full.first = 1;
  full.last = kCdMaxTracks;
  full.leadOut = cd::kMaxDiscFrames;
  for (int t = 1; t <= kCdMaxTracks; ++t) full.tracks[t] = {static_cast<uint32_t>(150 + t), 0xF0};
  struct Case {
    const char* what;
    cd::Reply reply;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, cd::Op op, cd::Result result) {
    cd::Reply r;
    r.op = op;
    r.result = result;
    r.playing = true;
    cases.push_back({what, r});
    return &cases.back().reply;
  };
  add("table of contents of 99 tracks", cd::Op::Toc, cd::Result::Ready)->toc = full;
  cd::Reply* state =
      add("state, path and message at their longest", cd::Op::State, cd::Result::Ready);
  state->position = 0xFFFFFFFF;
  state->pid = 0xFFFFFFFF;
  state->source = "/" + Accents(cd::kMaxPath - 1);
  state->message = Accents(3 * cd::kMaxMessage);
  add("a refused insert", cd::Op::Insert, cd::Result::Failed)->message = Accents(5000);
  for (cd::Op op : {cd::Op::Play, cd::Op::Stop, cd::Op::Insert, cd::Op::Eject, cd::Op::Volume}) {
    add("a plain answer", op, cd::Result::Ready);
  }
  add("no disc", cd::Op::Toc, cd::Result::NoDisc);
  for (cd::Result e : {cd::Result::Malformed, cd::Result::TooLarge, cd::Result::Unknown,
                       cd::Result::Refused, cd::Result::Busy}) {
    add("an error", static_cast<cd::Op>(0), e);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = cd::EncodeReply(c.reply);
    EXPECT_LE(bytes.size(), cd::kMaxReply);
    cd::Reply back;
    ASSERT_TRUE(cd::DecodeReply(bytes.data(), bytes.size(), &back));
    EXPECT_EQ(back.op, c.reply.op);
    EXPECT_EQ(back.result, c.reply.result);
    EXPECT_EQ(back.playing, c.reply.playing);
    EXPECT_EQ(back.source, c.reply.source);
    EXPECT_EQ(back.position, c.reply.position);
    EXPECT_EQ(back.pid, c.reply.pid);
    // A long message is cut, before a character and never inside one.
    EXPECT_EQ(back.message, c.reply.message.substr(0, back.message.size()));
    EXPECT_GE(back.message.size() + 1, std::min(c.reply.message.size(), cd::kMaxMessage));
    EXPECT_TRUE(ValidUtf8Cut(back.message));
    if (c.reply.op == cd::Op::Toc && c.reply.result == cd::Result::Ready) {
      EXPECT_EQ(back.toc.last, kCdMaxTracks);
      EXPECT_EQ(back.toc.tracks[kCdMaxTracks].start, full.tracks[kCdMaxTracks].start);
      EXPECT_EQ(back.toc.tracks[kCdMaxTracks].control, 0xF0);
    }
  }
}

// A request as the loop receives it, answered by the drive.
cd::Result Ask(cd::DriveState* state, cd::Op op, cd::Request* change = nullptr) {
  std::vector<uint8_t> request =
      cd::EncodeRequest(cd::MakeRequest(op, op == cd::Op::Volume ? 50 : 150, 75));
  cd::Request ignored;
  std::vector<uint8_t> reply =
      state->Answer(request.data(), request.size(), false, 0, change ? change : &ignored);
  if (reply.empty()) return cd::Result::Ready;
  cd::Reply r;
  EXPECT_TRUE(cd::DecodeReply(reply.data(), reply.size(), &r));
  return r.result;
}

TEST(DriveState, WhileADiscIsReadWhatNeedsItIsBusy) {
  ScratchDir dir;
  AppendBin(dir / "d.bin", 1, 300);
  dir.Write("d.cue", "FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  cd::DriveState state;
  state.audioReady = true;
  std::string error;
  ASSERT_TRUE(state.Insert(dir / "d.cue", 0, &error)) << error;
  EXPECT_EQ(Ask(&state, cd::Op::Play), cd::Result::Ready);
  // An insert is handed back to the loop, which reads the disc beside it.
  cd::Request change;
  EXPECT_EQ(Ask(&state, cd::Op::Insert, &change), cd::Result::Ready);
  EXPECT_EQ(change.op, cd::Op::Insert);
  std::string name = state.BeginInsert("", 0);
  EXPECT_EQ(name, dir / "d.cue") << "the disc inserted last";
  EXPECT_FALSE(state.drive.Playing(0)) << "the tray came out";
  const struct {
    cd::Op op;
    cd::Result result;
  } whileReading[] = {
      {cd::Op::Toc, cd::Result::Busy},     {cd::Op::Play, cd::Result::Busy},
      {cd::Op::Stop, cd::Result::Busy},    {cd::Op::Insert, cd::Result::Busy},
      {cd::Op::Eject, cd::Result::Busy},   {cd::Op::State, cd::Result::Busy},
      {cd::Op::Volume, cd::Result::Ready},
  };
  for (const auto& w : whileReading) {
    EXPECT_EQ(Ask(&state, w.op), w.result) << static_cast<int>(w.op);
  }
  std::shared_ptr<cd::Disc> disc = cd::OpenDiscSource(name, &error);
  std::vector<uint8_t> reply = state.FinishInsert(cd::Op::Insert, name, disc, error, 0);
  cd::Reply r;
  ASSERT_TRUE(cd::DecodeReply(reply.data(), reply.size(), &r));
  EXPECT_EQ(r.result, cd::Result::Ready);
  EXPECT_EQ(Ask(&state, cd::Op::Toc), cd::Result::Ready);
  EXPECT_EQ(Ask(&state, cd::Op::State), cd::Result::Ready);
  // A disc that cannot be read is answered as that, and leaves the drive empty.
  reply = state.FinishInsert(cd::Op::Insert, "gone.cue", nullptr, "gone.cue: not there", 0);
  ASSERT_TRUE(cd::DecodeReply(reply.data(), reply.size(), &r));
  EXPECT_EQ(r.result, cd::Result::Failed);
  EXPECT_EQ(r.message, "gone.cue: not there");
  EXPECT_EQ(Ask(&state, cd::Op::Toc), cd::Result::NoDisc);
}

// A service of the test's own on a socket: it answers each request as told, in turn.
enum class Act { Answer, Busy, Drop, Silent, Garbage };

struct FakeService {
  ScratchDir dir;
  std::vector<Act> acts;
  std::atomic<int> asked{0};
  std::atomic<bool> done{false};
  int listenFd = -1;
  std::thread thread;

  explicit FakeService(std::vector<Act> script) : acts(std::move(script)) {
    std::string path = dir / "drive";
    listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    EXPECT_EQ(bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(listen(listenFd, 8), 0);
    chmod(dir.path.c_str(), 0700);
    thread = std::thread([this] { Run(); });
  }
  ~FakeService() {
    done = true;
    thread.join();
    close(listenFd);
  }
  void Run() {
    std::vector<int> clients;
    while (!done) {
      std::vector<pollfd> fds = {{listenFd, POLLIN, 0}};
      for (int c : clients) fds.push_back({c, POLLIN, 0});
      poll(fds.data(), fds.size(), 20);
      if (fds[0].revents & POLLIN) clients.push_back(accept(listenFd, nullptr, nullptr));
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        int fd = fds[i].fd;
        Act act = acts[std::min<size_t>(static_cast<size_t>(asked), acts.size() - 1)];
        if (act == Act::Drop) {
          // Gone before the request was read, as a silent client is dropped.
          ++asked;
          shutdown(fd, SHUT_RDWR);
          continue;
        }
        uint8_t buffer[cd::kMaxRequest];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          shutdown(fd, SHUT_RDWR);
          continue;
        }
        ++asked;
        cd::Reply reply;
        reply.op = cd::Op::Toc;
        reply.toc.first = reply.toc.last = 1;
        reply.toc.tracks[1].start = 150;
        reply.toc.leadOut = 1000;
        if (act == Act::Busy) reply.result = cd::Result::Busy;
        std::vector<uint8_t> bytes = cd::EncodeReply(reply);
        if (act == Act::Garbage) bytes.resize(5);
        if (act != Act::Silent) send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      }
    }
    for (int c : clients) close(c);
  }
};

TEST(DriveClient, TakesBusyAsBusyAndAsksAgainWhereItMay) {
  const struct {
    const char* what;
    std::vector<Act> acts;
    CdStatus status;
    cd::Reach reach;
    int asked;  // requests the service saw (at least)
  } cases[] = {
      {"busy, then the answer",
       {Act::Busy, Act::Busy, Act::Busy, Act::Answer},
       CdStatus::Ready,
       cd::Reach::Answered,
       4},
      {"busy past the request's time", {Act::Busy}, CdStatus::NotReady, cd::Reach::Busy, 2},
      {"dropped before it was read, then the answer",
       {Act::Drop, Act::Answer},
       CdStatus::Ready,
       cd::Reach::Answered,
       2},
      {"no answer", {Act::Silent}, CdStatus::NotReady, cd::Reach::NoAnswer, 1},
      {"an answer of the wrong shape", {Act::Garbage}, CdStatus::NotReady, cd::Reach::NoService, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeService service(c.acts);
    cd::ClientOptions o;
    o.dir = service.dir.path.string();
    o.helper = service.dir / "no-such-helper";
    o.timeoutMs = 400;
    o.slowTimeoutMs = 400;
    cd::DriveClient client(o);
    CdDiscInfo toc;
    bool playing;
    EXPECT_EQ(client.Disc(&toc, &playing), c.status);
    EXPECT_EQ(client.LastReach(), c.reach);
    EXPECT_GE(service.asked, c.asked);
    if (c.reach == cd::Reach::Busy) {
      std::string error;
      EXPECT_FALSE(client.Insert("/some/disc.cue", &error));
      EXPECT_EQ(error, "the drive is busy reading another disc");
    }
  }
}

}  // namespace
