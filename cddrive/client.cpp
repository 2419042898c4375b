#include "cddrive/client.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace cd {

namespace {

std::string ProgramDirectory() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string p(path, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

std::string Absolute(const std::string& source) {
  if (source.empty() || source == "empty" || source[0] == '/') return source;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return source;
  return std::string(cwd) + "/" + source;
}

}  // namespace

uint64_t MonotonicMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000 + static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

bool PrivateDirectory(const std::string& dir, std::string* error) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot make " + dir + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = dir + " is not a directory";
    return false;
  }
  if (st.st_uid != getuid()) {
    *error = dir + " belongs to another user";
    return false;
  }
  if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) {
    *error = "cannot make " + dir + " private";
    return false;
  }
  return true;
}

std::string ServiceDirectory(std::string* error) {
  std::string dir;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') {
    dir = std::string(runtime) + "/kolibri-cd";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    dir =
        std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/kolibri-cd-" + std::to_string(getuid());
  }
  if (dir.size() + 16 > sizeof(sockaddr_un::sun_path)) {
    *error = dir + ": too long a path for a socket";
    return "";
  }
  return PrivateDirectory(dir, error) ? dir : "";
}

std::string HelperBesideProgram() {
  return ProgramDirectory() + "/kolibri-cd";
}

std::string DefaultDisc() {
  // The data in the current directory, where an install keeps it apart from the
  // programs; else the sheet beside the program, where the built issue has both.
  struct stat st;
  if (stat("cd/disc.cue", &st) == 0 && S_ISREG(st.st_mode)) return Absolute("cd/disc.cue");
  return ProgramDirectory() + "/cd/disc.cue";
}

DriveClient::~DriveClient() {
  if (fd_ >= 0) close(fd_);
}

pid_t DriveClient::StartService() {
  if (access(options_.helper.c_str(), X_OK) != 0) return 0;
  std::string source = Absolute(options_.source);
  const char* argv[] = {"kolibri-cd", "--dir",        options_.dir.c_str(),
                        "--disc",     source.c_str(), nullptr};
  // The service's process comes back through a pipe, so that its start can be watched.
  int tell[2];
  if (pipe2(tell, O_CLOEXEC) != 0) return 0;
  pid_t child = fork();
  if (child < 0) {
    close(tell[0]);
    close(tell[1]);
    return 0;
  }
  if (child == 0) {
    // The service lives in a session of its own, away from the program's terminal and files.
    pid_t service = fork();
    if (service == 0) {
      setsid();
      int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
      }
      close_range(3, ~0u, 0);
      execv(options_.helper.c_str(), const_cast<char* const*>(argv));
      _exit(127);
    }
    ssize_t n = write(tell[1], &service, sizeof service);
    _exit(n == sizeof service ? 0 : 1);
  }
  close(tell[1]);
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  pid_t service = 0;
  if (read(tell[0], &service, sizeof service) != sizeof service) service = 0;
  close(tell[0]);
  return service > 0 ? service : 0;
}

namespace {

// Whether a process runs (gone and unreaped counts as gone).
bool Runs(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return false;
  char text[512] = {};
  size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  const char* paren = std::strrchr(text, ')');
  return n > 0 && paren && paren[1] == ' ' && paren[2] != 'Z' && paren[2] != 'X';
}

}  // namespace

namespace {

// A connection to the socket at `path`, with both time-outs set before the connect (which
// they bound too: a service whose backlog is full makes connect wait); -1 and errno when none.
int Attempt(const std::string& path, int ms) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  ms = std::max(ms, 1);
  timeval tv{ms / 1000, ms % 1000 * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  // Only a service of this user is taken.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
      !PeerAllowed(cred.uid, getuid())) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

void SetTimeout(int fd, int option, uint64_t deadline) {
  uint64_t now = MonotonicMicros();
  uint64_t left = deadline > now + 1000 ? deadline - now : 1000;
  timeval tv{static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000)};
  setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

uint64_t SocketInode(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

}  // namespace

bool ServiceAnswers(const std::string& dir, int ms) {
  int fd = Attempt(dir + "/drive", ms);
  if (fd < 0) return false;
  std::vector<uint8_t> request = EncodeRequest(MakeRequest(Op::State));
  std::vector<uint8_t> buffer(kMaxReply + 1);
  Reply reply;
  ssize_t n = -1;
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
      static_cast<ssize_t>(request.size())) {
    do {
      n = recv(fd, buffer.data(), buffer.size(), 0);
    } while (n < 0 && errno == EINTR);
  }
  close(fd);
  return n > 0 && DecodeReply(buffer.data(), static_cast<size_t>(n), &reply);
}

void DriveClient::Disconnect() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void DriveClient::NoteStuck() {
  Disconnect();
  stuck_ = SocketInode(options_.dir + "/drive");
  stuckSince_ = MonotonicMicros();
  uint64_t now = stuckSince_;
  // One replacement for each service that does not answer, then no more often than starts.
  if (stuck_ && (stuck_ != replaced_ || now - lastStart_ >= 5000000)) {
    replaced_ = stuck_;
    lastStart_ = now;
    StartService();
  }
}

bool DriveClient::Connect(bool mayStart, uint64_t deadline) {
  if (fd_ >= 0) return true;
  std::string error;
  if (!PrivateDirectory(options_.dir, &error)) return false;
  std::string path = options_.dir + "/drive";
  // After a service that did not answer: its replacement's socket is waited for, within the
  // request's time, for a while; then whatever is there is tried again.
  while (stuck_) {
    uint64_t now = MonotonicMicros(), socket = SocketInode(path);
    if ((socket && socket != stuck_) || now - stuckSince_ > 10000000) {
      stuck_ = 0;
      break;
    }
    if (now >= deadline) {
      reach_ = Reach::NoAnswer;
      return false;
    }
    usleep(static_cast<useconds_t>(std::min<uint64_t>(20000, deadline - now)));
  }
  uint64_t now = MonotonicMicros();
  int ms = static_cast<int>(deadline > now ? (deadline - now) / 1000 : 1);
  fd_ = Attempt(path, ms);
  if (fd_ >= 0) return true;
  if (errno == EAGAIN) {
    // Connections are not being taken: the service is stuck.
    NoteStuck();
    reach_ = Reach::NoAnswer;
    return false;
  }
  reach_ = Reach::NoService;
  if (!mayStart) return false;
  // Start a service, but not again and again when it will not come up.
  if (lastStart_ && now - lastStart_ < 5000000) return false;
  lastStart_ = now;
  pid_t service = StartService();
  if (!service) return false;
  // Waited for while it runs (a busy machine may start it slowly), up to the slow time; one
  // that ends at once (another service in its place, or a failure) is not.
  for (;;) {
    bool runs = Runs(service);
    fd_ = Attempt(path, 500);
    if (fd_ >= 0) {
      started_ = true;
      compared_ = true;
      return true;
    }
    if (!runs || MonotonicMicros() - now > static_cast<uint64_t>(options_.slowTimeoutMs) * 1000) {
      return false;
    }
    usleep(20000);
  }
}

namespace {

// Whether two names of a disc name the same one: the same words, or the same file.
bool SameDisc(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

bool DriveClient::Running() {
  return Connect(false, MonotonicMicros() + 250000);
}

bool DriveClient::Exchange(const std::vector<uint8_t>& request, Reply* reply, int timeoutMs) {
  const int ms = timeoutMs > 0 ? timeoutMs : options_.timeoutMs;
  uint64_t deadline = MonotonicMicros() + static_cast<uint64_t>(ms) * 1000;
  if (!Connect(true, deadline)) return false;
  if (!started_ && !compared_ && options_.sourceNamed) {
    // The drive keeps its disc: a disc named for this program that is not in it is not taken
    // by itself, and the user is told so once.
    compared_ = true;
    Reply state;
    if (Exchange(EncodeRequest(MakeRequest(Op::State)), &state) &&
        !SameDisc(state.source, Absolute(options_.source))) {
      std::fprintf(stderr,
                   "kolibri-cd: the drive holds %s, not KOLIBRI_CD's %s, until a disc is inserted "
                   "(Ctrl+F4) or its service has ended\n",
                   state.source.c_str(), options_.source.c_str());
    }
    if (fd_ < 0 && !Connect(true, deadline)) return false;
  }
  if (started_) {
    // Tell what the new service met on its way up (reading its disc first), once.
    started_ = false;
    Reply state;
    if (Exchange(EncodeRequest(MakeRequest(Op::State)), &state, options_.slowTimeoutMs) &&
        !state.message.empty()) {
      std::fprintf(stderr, "kolibri-cd: %s\n", state.message.c_str());
    }
    deadline = MonotonicMicros() + static_cast<uint64_t>(ms) * 1000;
    if (!Connect(false, deadline)) return false;
  }
  std::vector<uint8_t> buffer(kMaxReply + 1);
  bool again = false;
  for (;;) {
    if (!Connect(true, deadline)) return false;
    SetTimeout(fd_, SO_SNDTIMEO, deadline);
    ssize_t sent = send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
    if (sent != static_cast<ssize_t>(request.size())) {
      bool dropped = sent < 0 && (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN);
      if (sent < 0 && errno == EAGAIN) {
        NoteStuck();
        reach_ = Reach::NoAnswer;
        return false;
      }
      Disconnect();
      reach_ = Reach::NoService;
      if (dropped && !again) {
        again = true;
        continue;
      }
      return false;
    }
    SetTimeout(fd_, SO_RCVTIMEO, deadline);
    ssize_t n;
    do {
      n = recv(fd_, buffer.data(), buffer.size(), 0);
    } while (n < 0 && errno == EINTR && MonotonicMicros() < deadline);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // No answer in time: the service is stuck (or far too slow), and a late answer must not
      // be taken for the next request's.
      NoteStuck();
      reach_ = Reach::NoAnswer;
      return false;
    }
    if (n <= 0) {
      // The service closed the connection before it read the request (a silent client is
      // dropped after a while; a service ends): asked again on a new one.
      Disconnect();
      reach_ = Reach::NoService;
      if (!again) {
        again = true;
        continue;
      }
      return false;
    }
    if (!DecodeReply(buffer.data(), static_cast<size_t>(n), reply) ||
        reply->result == Result::Refused) {
      Disconnect();
      reach_ = Reach::NoService;
      return false;
    }
    if (reply->result == Result::Busy) {
      reach_ = Reach::Busy;
      uint64_t now = MonotonicMicros();
      if (now + 20000 >= deadline) return false;
      usleep(20000);
      continue;
    }
    reach_ = Reach::Answered;
    return true;
  }
}

CdStatus DriveClient::Simple(const Request& r, Reply* reply, bool* playing) {
  *playing = false;
  if (!Exchange(EncodeRequest(r), reply)) return CdStatus::NotReady;
  *playing = reply->playing;
  if (reply->result == Result::Ready) return CdStatus::Ready;
  return reply->result == Result::NoDisc ? CdStatus::NoDisc : CdStatus::NotReady;
}

CdStatus DriveClient::Disc(CdDiscInfo* info, bool* playing) {
  Reply reply;
  CdStatus s = Simple(MakeRequest(Op::Toc), &reply, playing);
  if (s == CdStatus::Ready) *info = reply.toc;
  return s;
}

CdStatus DriveClient::Play(uint32_t start, uint32_t count, bool* playing) {
  Reply reply;
  // Another program may have left the service at another level.
  if (volume_ >= 0) Exchange(EncodeRequest(MakeRequest(Op::Volume, volume_)), &reply);
  return Simple(MakeRequest(Op::Play, start, count), &reply, playing);
}

CdStatus DriveClient::Stop(bool* playing) {
  Reply reply;
  return Simple(MakeRequest(Op::Stop), &reply, playing);
}

bool DriveClient::Insert(const std::string& source, std::string* error) {
  Request r = MakeRequest(Op::Insert);
  r.path = Absolute(source);
  Reply reply;
  if (!Exchange(EncodeRequest(r), &reply, options_.slowTimeoutMs)) {
    *error = reach_ == Reach::Busy       ? "the drive is busy reading another disc"
             : reach_ == Reach::NoAnswer ? "the drive does not answer"
                                         : "the drive cannot be reached";
    return false;
  }
  if (reply.result == Result::Failed) {
    *error = reply.message;
    return false;
  }
  // A service this client starts later on gets the disc the user put in.
  if (!r.path.empty()) options_.source = r.path;
  return true;
}

void DriveClient::Eject() {
  Reply reply;
  Exchange(EncodeRequest(MakeRequest(Op::Eject)), &reply, options_.slowTimeoutMs);
}

void DriveClient::SetVolume(int percent) {
  volume_ = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  // No service, no music: the level goes with the next play.
  if (!Connect(false, MonotonicMicros() + 250000)) return;
  Reply reply;
  Exchange(EncodeRequest(MakeRequest(Op::Volume, volume_)), &reply, 250);
}

bool DriveClient::State(Reply* reply) {
  return Exchange(EncodeRequest(MakeRequest(Op::State)), reply);
}

LocalDrive::LocalDrive(const std::string& source, std::function<uint64_t()> clock,
                       std::string* error)
    : clock_(std::move(clock)) {
  Insert(source, error);
}

CdStatus LocalDrive::Disc(CdDiscInfo* info, bool* playing) {
  return core_.Toc(clock_(), info, playing);
}

CdStatus LocalDrive::Play(uint32_t start, uint32_t count, bool* playing) {
  return core_.Play(clock_(), start, count, playing);
}

CdStatus LocalDrive::Stop(bool* playing) {
  return core_.Stop(clock_(), playing);
}

bool LocalDrive::Insert(const std::string& source, std::string* error) {
  std::string name = source.empty() ? last_ : source;
  if (name.empty()) name = "empty";
  if (name != "empty") last_ = name;
  std::shared_ptr<cd::Disc> disc = OpenDiscSource(name, error);
  core_.Insert(disc, clock_());
  return error->empty();
}

void LocalDrive::Eject() {
  core_.Insert(nullptr, clock_());
}

}  // namespace cd
