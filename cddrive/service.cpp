#include "cddrive/service.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "cddrive/audio.h"

namespace cd {

bool DriveState::Insert(const std::string& what, uint64_t nowMicros, std::string* error) {
  std::string name = what.empty() ? last : what;
  if (name.empty()) name = "empty";
  std::shared_ptr<Disc> disc = OpenDiscSource(name, error);
  std::lock_guard<std::mutex> lock(mutex);
  drive.Insert(disc, nowMicros);
  source = disc ? name : "empty";
  if (name != "empty") last = name;
  problem = *error;
  changed.notify_all();
  return error->empty();
}

std::vector<uint8_t> DriveState::Answer(const uint8_t* data, size_t size, bool truncated,
                                        uint64_t nowMicros) {
  Request req;
  Result decoded = DecodeRequest(data, size, truncated, &req);
  if (decoded != Result::Ready) return ErrorReply(decoded);
  Reply reply;
  reply.op = req.op;
  if (req.op == Op::Insert || req.op == Op::Eject) {
    std::string error;
    if (!Insert(req.op == Op::Eject ? "empty" : req.path, nowMicros, &error)) {
      reply.result = Result::Failed;
      reply.message = error;
    }
    return EncodeReply(reply);
  }
  std::lock_guard<std::mutex> lock(mutex);
  CdStatus status = CdStatus::Ready;
  switch (req.op) {
    case Op::Toc:
      status = drive.Toc(nowMicros, &reply.toc, &reply.playing);
      break;
    case Op::Play:
      status = drive.Play(nowMicros, req.start, req.count, &reply.playing);
      changed.notify_all();
      break;
    case Op::Stop:
      status = drive.Stop(nowMicros, &reply.playing);
      changed.notify_all();
      break;
    case Op::Volume:
      volume = req.start;
      reply.playing = drive.Playing(nowMicros);
      break;
    case Op::State:
      reply.playing = drive.Playing(nowMicros);
      reply.position = drive.Position(nowMicros);
      reply.pid = static_cast<uint32_t>(getpid());
      reply.source = source;
      reply.message = problem;
      break;
    default:
      break;
  }
  reply.result = status == CdStatus::Ready ? Result::Ready : Result::NoDisc;
  return EncodeReply(reply);
}

namespace {

// Hands the play's audio to the output as it plays.
void Pump(DriveState* state, AudioOut* out) {
  std::vector<int16_t> samples;
  std::unique_lock<std::mutex> lock(state->mutex);
  while (!state->quit) {
    uint64_t now = MonotonicMicros();
    DriveCore::Chunk chunk = state->drive.Pull(now + out->LeadMicros(), 2 * kSampleRate);
    bool playing = state->drive.Playing(now);
    const uint32_t volume = state->volume;
    lock.unlock();
    if (chunk.restarted) out->Drop();
    ReadChunk(chunk, &samples);
    if (volume != kFullVolume) {
      for (int16_t& s : samples) s = static_cast<int16_t>(s * static_cast<int32_t>(volume) / 100);
    }
    if (!samples.empty()) out->Write(samples.data(), samples.size() / 2);
    lock.lock();
    if (samples.empty() && !playing) {
      state->changed.wait(lock);
    } else {
      // A quarter of a second's audio a wake-up: decoded in one go, a few wake-ups a second.
      state->changed.wait_for(lock, std::chrono::milliseconds(250));
    }
  }
}

struct Client {
  int fd;
};

constexpr size_t kMaxClients = 64;

}  // namespace

int RunService(const ServiceOptions& options) {
  std::string error;
  if (!PrivateDirectory(options.dir, &error)) {
    std::fprintf(stderr, "kolibri-cd: %s\n", error.c_str());
    return 1;
  }
  // One service a directory: the one that holds the lock.
  std::string lockPath = options.dir + "/lock", socketPath = options.dir + "/drive";
  int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) {
    std::fprintf(stderr, "kolibri-cd: cannot open %s\n", lockPath.c_str());
    return 1;
  }
  // A service that is ending still holds it for a moment; one that runs keeps it.
  for (int tries = 0; flock(lockFd, LOCK_EX | LOCK_NB) != 0; ++tries) {
    if (tries == 100) return 0;
    usleep(20000);
  }

  int listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
  unlink(socketPath.c_str());
  mode_t mask = umask(077);
  bool bound =
      listenFd >= 0 && bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  umask(mask);
  if (!bound || chmod(socketPath.c_str(), 0600) != 0 || listen(listenFd, 16) != 0) {
    std::fprintf(stderr, "kolibri-cd: cannot listen on %s: %s\n", socketPath.c_str(),
                 std::strerror(errno));
    return 1;
  }

  DriveState state;
  std::string discError;
  state.Insert(options.source, MonotonicMicros(), &discError);

  std::unique_ptr<AudioOut> out;
  std::string audioError;
  if (!options.capture.empty()) {
    out = OpenCapture(options.capture, &audioError);
  } else if (!options.sound) {
    out = OpenSilence();
  } else {
    out = OpenSpeakers(&audioError);
    if (!out) audioError = "no audio device (" + audioError + "); the drive plays silently";
  }
  if (!out) {
    out = OpenSilence();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.problem = state.problem.empty() ? audioError : state.problem + "; " + audioError;
  }
  std::thread pump(Pump, &state, out.get());

  std::vector<Client> clients;
  uint64_t idleSince = MonotonicMicros();
  auto idleMicros = static_cast<uint64_t>(options.idleSeconds * 1e6);
  std::vector<uint8_t> buffer(kMaxRequest + 1);
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({listenFd, POLLIN, 0});
    for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
    int timeout = 1000;
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    uint64_t now = MonotonicMicros();
    std::vector<Client> accepted;
    if (fds[0].revents & POLLIN) {
      int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        ucred cred{};
        socklen_t len = sizeof cred;
        bool allowed = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
                       PeerAllowed(cred.uid, getuid());
        // A bounded number of connections, so that the service's files never run out.
        if (!allowed || clients.size() >= kMaxClients) {
          std::vector<uint8_t> refused = ErrorReply(allowed ? Result::Busy : Result::Refused);
          send(fd, refused.data(), refused.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          close(fd);
        } else {
          timeval tv{1, 0};
          setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
          accepted.push_back({fd});
        }
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      int fd = fds[i].fd;
      ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) {
        close(fd);
        fds[i].fd = -1;
        continue;
      }
      bool truncated = static_cast<size_t>(n) > buffer.size();
      std::vector<uint8_t> reply = state.Answer(
          buffer.data(), truncated ? buffer.size() : static_cast<size_t>(n), truncated, now);
      if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) {
        close(fd);
        fds[i].fd = -1;
      }
    }
    clients = accepted;
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].fd >= 0) clients.push_back({fds[i].fd});
    }
    bool playing;
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      playing = state.drive.Playing(now);
    }
    if (!clients.empty() || playing) idleSince = now;
    if (now - idleSince >= idleMicros) break;
  }
  // Gone before anyone can connect again: the socket first, then the lock.
  unlink(socketPath.c_str());
  close(listenFd);
  for (const Client& c : clients) close(c.fd);
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.quit = true;
    state.changed.notify_all();
  }
  pump.join();
  out.reset();
  close(lockFd);
  return 0;
}

}  // namespace cd
