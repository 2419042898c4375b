#include "cddrive/service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "cddrive/audio.h"

namespace cd {

bool DriveState::Insert(const std::string& what, uint64_t nowMicros, std::string* error) {
  std::string name = BeginInsert(what, nowMicros);
  std::shared_ptr<Disc> disc = OpenDiscSource(name, error);
  FinishInsert(Op::Insert, name, disc, *error, nowMicros);
  return error->empty();
}

std::string DriveState::BeginInsert(const std::string& what, uint64_t nowMicros) {
  std::lock_guard<std::mutex> lock(mutex);
  std::string name = what.empty() ? last : what;
  if (name.empty()) name = "empty";
  // The tray comes out first: what played stops, and nothing reads the old disc any more.
  drive.Insert(nullptr, nowMicros);
  source = "empty";
  inserting = true;
  changed.notify_all();
  return name;
}

std::vector<uint8_t> DriveState::FinishInsert(Op op, const std::string& name,
                                              std::shared_ptr<Disc> disc, const std::string& error,
                                              uint64_t nowMicros) {
  std::lock_guard<std::mutex> lock(mutex);
  drive.Insert(disc, nowMicros);
  source = disc ? name : "empty";
  if (name != "empty") last = name;
  problem = error;
  inserting = false;
  changed.notify_all();
  Reply reply;
  reply.op = op;
  if (!error.empty()) {
    reply.result = Result::Failed;
    reply.message = error;
  }
  return EncodeReply(reply);
}

std::vector<uint8_t> DriveState::Answer(const uint8_t* data, size_t size, bool truncated,
                                        uint64_t nowMicros, Request* change) {
  Request req;
  Result decoded = DecodeRequest(data, size, truncated, &req);
  if (decoded != Result::Ready) return ErrorReply(decoded);
  std::lock_guard<std::mutex> lock(mutex);
  Reply reply;
  reply.op = req.op;
  // While a disc is read, only what does not need it is answered.
  bool needsDisc = req.op != Op::Volume && req.op != Op::State;
  if ((inserting && needsDisc) || (req.op == Op::State && (inserting || !audioReady))) {
    return ErrorReply(Result::Busy);
  }
  CdStatus status = CdStatus::Ready;
  switch (req.op) {
    case Op::Insert:
    case Op::Eject:
      *change = req;
      if (req.op == Op::Eject) change->path = "empty";
      return {};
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
      reply.message = problem.empty() || audioProblem.empty() ? problem + audioProblem
                                                              : problem + "; " + audioProblem;
      break;
  }
  reply.result = status == CdStatus::Ready ? Result::Ready : Result::NoDisc;
  return EncodeReply(reply);
}

namespace {

// The audio output, opened here and not in the service's loop (a capture file on a hung
// mount, an audio server that is slow to answer), then fed the play's audio as it plays.
void Pump(DriveState* state, const ServiceOptions* options, std::atomic<bool>* ended) {
  std::unique_ptr<AudioOut> out;
  std::string error;
  if (!options->capture.empty()) {
    out = OpenCapture(options->capture, &error);
  } else if (!options->sound) {
    out = OpenSilence();
  } else {
    out = OpenSpeakers(&error);
    if (!out) error = "no audio device (" + error + "); the drive plays silently";
  }
  if (!out) out = OpenSilence();
  std::vector<int16_t> samples;
  std::unique_lock<std::mutex> lock(state->mutex);
  state->audioProblem = error;
  state->audioReady = true;
  while (!state->quit) {
    uint64_t now = MonotonicMicros();
    DriveCore::Chunk chunk = state->drive.Pull(now + out->LeadMicros(), 2 * kSampleRate, true);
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
  lock.unlock();
  out.reset();
  lock.lock();
  *ended = true;
  state->changed.notify_all();
}

struct Client {
  int fd;
  uint64_t heard;        // when it last sent a request (or connected)
  bool waiting = false;  // for the disc it asked to insert
};

constexpr size_t kMaxClients = 64;
// How long a service that holds the lock has to answer before it is taken for stuck.
constexpr int kHolderAnswerMs = 3000;

// Waits on `fd` for up to `ms`; true when a signal to end came meanwhile.
bool SignalIn(int signalFd, int ms) {
  if (signalFd < 0) {
    usleep(static_cast<useconds_t>(ms) * 1000);
    return false;
  }
  pollfd p{signalFd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

// The process that holds the lock, from what it wrote in the lock file, if it is a drive
// service of this user.
pid_t LockHolder(int lockFd) {
  char text[32] = {};
  ssize_t n = pread(lockFd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  char* end;
  long pid = std::strtol(text, &end, 10);
  if (pid <= 1 || (*end && *end != '\n')) return 0;
  std::string proc = "/proc/" + std::to_string(pid);
  struct stat st;
  if (stat(proc.c_str(), &st) != 0 || st.st_uid != getuid()) return 0;
  std::FILE* f = std::fopen((proc + "/comm").c_str(), "r");
  if (!f) return 0;
  char comm[32] = {};
  bool ours = std::fgets(comm, sizeof comm, f) && std::strcmp(comm, "kolibri-cd\n") == 0;
  std::fclose(f);
  return ours ? static_cast<pid_t>(pid) : 0;
}

// Takes the lock of the directory: at once when it is free; after a while when the service
// that holds it is ending. 1: taken; 0: another service holds it and answers; -1: it cannot
// be had; -2: a signal to end came meanwhile.
int TakeLock(int lockFd, const std::string& dir, int signalFd) {
  auto take = [&] { return flock(lockFd, LOCK_EX | LOCK_NB) == 0; };
  uint64_t until = MonotonicMicros() + kHolderAnswerMs * 1000ull;
  while (!take()) {
    if (ServiceAnswers(dir, 500)) return 0;
    if (MonotonicMicros() >= until) {
      // Neither gone nor answering: stuck (stopped, or its loop blocked). It is asked to end,
      // woken to hear it, and killed when it does not.
      pid_t holder = LockHolder(lockFd);
      if (!holder) return -1;
      std::fprintf(stderr,
                   "kolibri-cd: the service in %s (process %d) does not answer; ending it\n",
                   dir.c_str(), holder);
      kill(holder, SIGTERM);
      kill(holder, SIGCONT);
      for (int i = 0; i < 40 && !take(); ++i) {
        if (SignalIn(signalFd, 50)) return -2;
      }
      if (take()) return 1;
      kill(holder, SIGKILL);
      for (int i = 0; i < 60 && !take(); ++i) {
        if (SignalIn(signalFd, 50)) return -2;
      }
      return take() ? 1 : -1;
    }
    if (SignalIn(signalFd, 50)) return -2;
  }
  return 1;
}

}  // namespace

int RunService(const ServiceOptions& options) {
  // Signals to end are taken as events of the loop, from the very start, in every thread
  // (the audio library's threads too, which start with this mask).
  int signalFd = -1;
  if (options.signals) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signalFd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);
  }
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
  int taken = TakeLock(lockFd, options.dir, signalFd);
  if (taken <= 0) {
    if (taken == -1) std::fprintf(stderr, "kolibri-cd: cannot take over %s\n", options.dir.c_str());
    close(lockFd);
    if (signalFd >= 0) close(signalFd);
    return taken == -1 ? 1 : 0;
  }
  std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(lockFd, 0) != 0 || pwrite(lockFd, pid.data(), pid.size(), 0) < 0) {
    std::fprintf(stderr, "kolibri-cd: cannot write %s\n", lockPath.c_str());
  }

  // What may take long runs beside the loop: the audio output and the first disc.
  auto state = std::make_shared<DriveState>();
  std::atomic<bool> pumpEnded{false};
  std::thread pump(Pump, state.get(), &options, &pumpEnded);
  int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::thread reader;
  auto readerDone = std::make_shared<std::atomic<bool>>(true);
  struct Pending {
    Op op;
    std::string name;
    std::shared_ptr<Disc> disc;
    std::string error;
  };
  auto pending = std::make_shared<Pending>();
  auto startInsert = [&](Op op, const std::string& what) {
    std::string name = state->BeginInsert(what, MonotonicMicros());
    if (reader.joinable()) reader.join();
    *readerDone = false;
    pending->op = op;
    pending->name = name;
    reader = std::thread([pending, readerDone, wakeFd] {
      pending->disc = OpenDiscSource(pending->name, &pending->error);
      *readerDone = true;
      uint64_t one = 1;
      ssize_t n = write(wakeFd, &one, sizeof one);
      (void)n;
    });
  };
  startInsert(Op::Insert, options.source);

  // Only now, with nothing left that could hold the loop up, the socket.
  int listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
  unlink(socketPath.c_str());
  mode_t mask = umask(077);
  bool bound =
      listenFd >= 0 && bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  umask(mask);
  struct stat own {};
  int status = 0;
  if (!bound || chmod(socketPath.c_str(), 0600) != 0 || listen(listenFd, 16) != 0 ||
      stat(socketPath.c_str(), &own) != 0) {
    std::fprintf(stderr, "kolibri-cd: cannot listen on %s: %s\n", socketPath.c_str(),
                 std::strerror(errno));
    status = 1;
  }

  std::vector<Client> clients;
  int inserter = -1;  // the client waiting for the disc being read, if any
  const auto idleMicros = static_cast<uint64_t>(options.idleSeconds * 1e6);
  // A client that has said nothing for this long is dropped. One silent for the idle time no
  // longer keeps the service.
  const uint64_t silentMicros = std::max<uint64_t>(idleMicros, 30000000);
  uint64_t idleSince = MonotonicMicros(), lastCheck = 0;
  std::vector<uint8_t> buffer(kMaxRequest + 1);
  auto drop = [&](size_t i) {
    if (clients[i].fd == inserter) inserter = -1;
    close(clients[i].fd);
    clients.erase(clients.begin() + static_cast<ptrdiff_t>(i));
  };
  while (status == 0) {
    std::vector<pollfd> fds = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}, {signalFd, POLLIN, 0}};
    for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) break;
    uint64_t now = MonotonicMicros();
    if (fds[2].revents & POLLIN) break;
    if (fds[1].revents & POLLIN) {
      uint64_t count;
      ssize_t n = read(wakeFd, &count, sizeof count);
      (void)n;
      if (*readerDone && reader.joinable()) {
        reader.join();
        std::vector<uint8_t> reply =
            state->FinishInsert(pending->op, pending->name, pending->disc, pending->error, now);
        pending->disc.reset();
        if (inserter >= 0) send(inserter, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        for (Client& c : clients) c.waiting = c.waiting && c.fd != inserter;
        inserter = -1;
      }
    }
    // Requests first, then the newcomers: a client is heard before anyone is dropped.
    std::vector<int> gone;
    for (size_t i = 3; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      Client& c = clients[i - 3];
      ssize_t n = recv(c.fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) {
        gone.push_back(c.fd);
        continue;
      }
      c.heard = now;
      bool truncated = static_cast<size_t>(n) > buffer.size();
      Request change;
      std::vector<uint8_t> reply =
          state->Answer(buffer.data(), truncated ? buffer.size() : static_cast<size_t>(n),
                        truncated, now, &change);
      if (reply.empty()) {
        if (change.op == Op::Eject) {
          // Nothing to read: the drive is emptied at once.
          state->BeginInsert("empty", now);
          reply = state->FinishInsert(Op::Eject, "empty", nullptr, "", now);
        } else {
          startInsert(Op::Insert, change.path);
          inserter = c.fd;
          c.waiting = true;
          continue;
        }
      }
      // A client that does not take its answers is not waited for.
      if (send(c.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        gone.push_back(c.fd);
      }
    }
    for (int fd : gone) {
      for (size_t i = 0; i < clients.size(); ++i) {
        if (clients[i].fd == fd) drop(i);
      }
    }
    if (fds[0].revents & POLLIN) {
      while (true) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        ucred cred{};
        socklen_t len = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
            !PeerAllowed(cred.uid, getuid())) {
          std::vector<uint8_t> refused = ErrorReply(Result::Refused);
          send(fd, refused.data(), refused.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          close(fd);
          continue;
        }
        // A bounded number of connections, so that the service's files never run out; the
        // one that has been silent longest makes room, so that a program that speaks is
        // always heard.
        if (clients.size() >= kMaxClients) {
          size_t oldest = clients.size();
          for (size_t i = 0; i < clients.size(); ++i) {
            if (!clients[i].waiting &&
                (oldest == clients.size() || clients[i].heard < clients[oldest].heard)) {
              oldest = i;
            }
          }
          if (oldest == clients.size()) {
            close(fd);
            continue;
          }
          drop(oldest);
        }
        clients.push_back({fd, now});
      }
    }
    for (size_t i = clients.size(); i-- > 0;) {
      if (!clients[i].waiting && now - clients[i].heard >= silentMicros) drop(i);
    }
    bool playing, busy;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      playing = state->drive.Playing(now);
      busy = state->inserting;
    }
    bool heard = std::any_of(clients.begin(), clients.end(), [&](const Client& c) {
      return c.waiting || now - c.heard < idleMicros;
    });
    if (heard || playing || busy) idleSince = now;
    if (now - idleSince >= idleMicros) break;
    // A service whose socket is gone (a cleaner of temporary files, another service in its
    // place) can no longer be reached: it ends, and its play with it.
    if (now - lastCheck >= 1000000) {
      lastCheck = now;
      struct stat st;
      if (lstat(socketPath.c_str(), &st) != 0 || st.st_ino != own.st_ino ||
          st.st_dev != own.st_dev) {
        own.st_ino = 0;
        break;
      }
    }
  }
  // Gone before anyone can connect again: the socket first (unless another's is there now),
  // then the play and the audio, then the lock.
  if (status == 0 && own.st_ino) unlink(socketPath.c_str());
  if (listenFd >= 0) close(listenFd);
  for (const Client& c : clients) close(c.fd);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    bool playing;
    state->drive.Stop(MonotonicMicros(), &playing);
    state->quit = true;
    state->changed.notify_all();
  }
  // The audio and a disc being read get a moment to finish; a thread stuck in a read of a
  // hung device does not keep the process.
  bool finished = true;
  {
    std::unique_lock<std::mutex> lock(state->mutex);
    finished =
        state->changed.wait_for(lock, std::chrono::seconds(2), [&] { return pumpEnded.load(); });
  }
  for (int i = 0; i < 200 && !*readerDone; ++i) usleep(10000);
  if (!finished || !*readerDone) {
    close(lockFd);
    std::fflush(nullptr);
    _exit(status);
  }
  pump.join();
  if (reader.joinable()) reader.join();
  close(wakeFd);
  if (signalFd >= 0) close(signalFd);
  close(lockFd);
  return status;
}

}  // namespace cd
