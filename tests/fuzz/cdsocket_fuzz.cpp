// The drive service's socket loop, and the client's retries, on any sequence of events: raw
// connections that connect, send any packet, read, say nothing or go; requests of our client;
// and a client against a service of the target's own that answers with any bytes, says Busy,
// drops the connection or says nothing. Afterwards the service must still answer, and every
// request of the client must have ended.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cddrive/client.h"
#include "cddrive/protocol.h"
#include "cddrive/service.h"
#include "tests/fuzz/harness.h"

namespace {

int Connect(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A service of the target's own: each request it reads is answered with the next of the
// answers the input gives (none left: nothing is said).
struct Answer {
  enum Kind : uint8_t { Bytes, Busy, Drop, Silent } kind;
  std::vector<uint8_t> bytes;
};
std::mutex answersMutex;
std::deque<Answer> answers;

void FakeService(int listenFd) {
  std::vector<int> clients;
  for (;;) {
    std::vector<pollfd> fds = {{listenFd, POLLIN, 0}};
    for (int c : clients) fds.push_back({c, POLLIN, 0});
    poll(fds.data(), fds.size(), 100);
    if (fds[0].revents & POLLIN) {
      int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) clients.push_back(fd);
    }
    std::vector<int> kept;
    for (size_t i = 1; i < fds.size(); ++i) {
      int fd = fds[i].fd;
      if (!(fds[i].revents & (POLLIN | POLLHUP))) {
        kept.push_back(fd);
        continue;
      }
      Answer a{Answer::Silent, {}};
      {
        std::lock_guard<std::mutex> lock(answersMutex);
        if (!answers.empty()) {
          a = answers.front();
          answers.pop_front();
        }
      }
      if (a.kind == Answer::Drop) {
        close(fd);
        continue;
      }
      uint8_t buffer[cd::kMaxRequest + 1];
      if (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
        close(fd);
        continue;
      }
      std::vector<uint8_t> reply =
          a.kind == Answer::Busy ? cd::ErrorReply(cd::Result::Busy) : a.bytes;
      if (a.kind != Answer::Silent)
        send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      kept.push_back(fd);
    }
    clients = kept;
  }
}

std::string serviceDir, fakeDir;

void Setup() {
  EnterScratchDirectory();
  std::string here = std::filesystem::current_path().string();
  WriteFile("disc.bin", std::string(2352 * 600, '\x22'));
  WriteFile("disc.cue",
            "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
            "TRACK 02 AUDIO\nINDEX 01 00:04:00\n");
  WriteFile("bad.cue", "TRACK 01 AUDIO\n");
  serviceDir = here + "/service";
  fakeDir = here + "/fake";
  std::filesystem::create_directory(fakeDir);
  chmod(fakeDir.c_str(), 0700);
  static cd::ServiceOptions options;
  options.dir = serviceDir;
  options.source = here + "/disc.cue";
  options.idleSeconds = 1e6;
  options.sound = false;
  std::thread([] { cd::RunService(options); }).detach();
  while (!cd::ServiceAnswers(serviceDir, 1000)) usleep(10000);
  int listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s/drive", fakeDir.c_str());
  if (bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listenFd, 16) != 0) {
    std::abort();
  }
  std::thread(FakeService, listenFd).detach();
}

struct Input {
  const uint8_t* p;
  size_t left;
  uint8_t Byte() {
    if (!left) return 0;
    --left;
    return *p++;
  }
  std::vector<uint8_t> Bytes(size_t n) {
    n = std::min(n, left);
    std::vector<uint8_t> b(p, p + n);
    p += n;
    left -= n;
    return b;
  }
};

// A request of our client, picked and shaped by the input.
void ClientRequest(cd::DriveClient* client, Input* in) {
  CdDiscInfo toc;
  bool playing;
  std::string error;
  cd::Reply reply;
  switch (in->Byte() % 7) {
    case 0:
      client->Disc(&toc, &playing);
      break;
    case 1: {
      uint32_t start = in->Byte() * 10u, count = in->Byte() * 10u;
      client->Play(start, count, &playing);
      break;
    }
    case 2:
      client->Stop(&playing);
      break;
    case 3: {
      static const char* const kDiscs[] = {"disc.cue", "bad.cue", "missing.cue", "", "empty"};
      client->Insert(kDiscs[in->Byte() % 5], &error);
      break;
    }
    case 4:
      client->Eject();
      break;
    case 5:
      client->State(&reply);
      break;
    default:
      client->SetVolume(in->Byte() % 101);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  Input in{data, size};
  cd::ClientOptions real;
  real.dir = serviceDir;
  real.timeoutMs = 1000;
  real.slowTimeoutMs = 2000;
  cd::DriveClient client(real);
  cd::ClientOptions fake;
  fake.dir = fakeDir;
  fake.timeoutMs = 30;
  fake.slowTimeoutMs = 30;
  cd::DriveClient fakeClient(fake);
  {
    std::lock_guard<std::mutex> lock(answersMutex);
    answers.clear();
  }
  std::vector<int> raws;
  for (int step = 0; step < 24 && in.left; ++step) {
    uint8_t op = in.Byte();
    size_t k = raws.empty() ? 0 : in.Byte() % raws.size();
    switch (op % 8) {
      case 0:
        if (raws.size() < 8) {
          int fd = Connect(serviceDir + "/drive");
          if (fd >= 0) raws.push_back(fd);
        }
        break;
      case 1:
        if (!raws.empty()) {
          std::vector<uint8_t> packet = in.Bytes(in.Byte() * 8u);
          send(raws[k], packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        break;
      case 2:
        if (!raws.empty()) {
          std::vector<uint8_t> request = cd::EncodeRequest(
              cd::MakeRequest(static_cast<cd::Op>(in.Byte() % 8), 150, in.Byte()));
          send(raws[k], request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          pollfd p{raws[k], POLLIN, 0};
          if (poll(&p, 1, 200) > 0) {
            uint8_t buffer[cd::kMaxReply + 1];
            ssize_t n = recv(raws[k], buffer, sizeof buffer, MSG_DONTWAIT);
            cd::Reply reply;
            if (n > 0 && !cd::DecodeReply(buffer, static_cast<size_t>(n), &reply)) std::abort();
          }
        }
        break;
      case 3:
        if (!raws.empty()) {
          close(raws[k]);
          raws.erase(raws.begin() + static_cast<ptrdiff_t>(k));
        }
        break;
      case 4:
      case 5:
        ClientRequest(&client, &in);
        break;
      default: {
        // The fake service's next answers, then a request of the client to it.
        for (int n = in.Byte() % 4; n >= 0; --n) {
          Answer a{static_cast<Answer::Kind>(in.Byte() % 4), {}};
          if (a.kind == Answer::Bytes) {
            cd::Reply r;
            r.op = static_cast<cd::Op>(in.Byte() % 8);
            r.result = static_cast<cd::Result>(in.Byte());
            a.bytes = in.Byte() & 1 ? cd::EncodeReply(r) : in.Bytes(in.Byte() * 4u);
          }
          std::lock_guard<std::mutex> lock(answersMutex);
          answers.push_back(a);
        }
        ClientRequest(&fakeClient, &in);
        break;
      }
    }
  }
  for (int fd : raws) close(fd);
  // Whatever came before, the service answers.
  cd::DriveClient check(real);
  cd::Reply state;
  if (!check.State(&state)) std::abort();
  return 0;
}
