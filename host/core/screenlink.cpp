#include "host/core/screenlink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace screenlink {

namespace {

constexpr size_t kHead = 9;  // the type, a and b

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool Known(uint8_t type) {
  return (type >= static_cast<uint8_t>(Message::Welcome) &&
          type <= static_cast<uint8_t>(Message::Volume)) ||
         (type >= static_cast<uint8_t>(Message::Frame) &&
          type <= static_cast<uint8_t>(Message::Silence));
}

bool Send(int fd, const Packet& packet, int passFd, int flags) {
  if (fd < 0 || packet.text.size() > kMaxText) return false;
  uint8_t buffer[kHead + kMaxText];
  buffer[0] = static_cast<uint8_t>(packet.type);
  Put32(buffer + 1, packet.a);
  Put32(buffer + 5, packet.b);
  std::memcpy(buffer + kHead, packet.text.data(), packet.text.size());
  iovec io{buffer, kHead + packet.text.size()};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (passFd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &passFd, sizeof(int));
  }
  ssize_t n;
  do {
    n = sendmsg(fd, &message, MSG_NOSIGNAL | flags);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(io.iov_len);
}

// The companion's process as a descriptor that becomes readable when it ends; -1 where the
// system has none.
int ProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

bool SendPacket(int fd, const Packet& packet, int passFd) {
  return Send(fd, packet, passFd, 0);
}

Received ReceivePacket(int fd, Packet* packet, int* passed) {
  if (passed) *passed = -1;
  uint8_t buffer[kHead + kMaxText + 1];
  iovec io{buffer, sizeof buffer};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = recvmsg(fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Received::None;
  // Whatever descriptors came are taken, so that none is left open by mistake.
  int fds[4];
  int count = 0;
  for (cmsghdr* c = n > 0 ? CMSG_FIRSTHDR(&message) : nullptr; c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    size_t bytes = c->cmsg_len - CMSG_LEN(0);
    for (size_t i = 0; i + sizeof(int) <= bytes && count < 4; i += sizeof(int)) {
      std::memcpy(&fds[count++], CMSG_DATA(c) + i, sizeof(int));
    }
  }
  bool whole = n >= static_cast<ssize_t>(kHead) &&
               !(message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) && Known(buffer[0]) &&
               static_cast<size_t>(n) <= kHead + kMaxText;
  for (int i = 0; i < count; ++i) {
    if (whole && passed && *passed < 0) {
      *passed = fds[i];
    } else {
      close(fds[i]);
    }
  }
  if (!whole) {
    if (passed && *passed >= 0) close(*passed);
    if (passed) *passed = -1;
    return Received::Closed;
  }
  packet->type = static_cast<Message>(buffer[0]);
  packet->a = Get32(buffer + 1);
  packet->b = Get32(buffer + 5);
  packet->text.assign(reinterpret_cast<const char*>(buffer + kHead),
                      static_cast<size_t>(n) - kHead);
  return Received::Packet;
}

void EncodeDisplay(const DisplayState& d, uint8_t* s) {
  s[0] = static_cast<uint8_t>(d.mode);
  s[1] = static_cast<uint8_t>(d.mode >> 8);
  s[2] = d.kind == DisplayKind::Text ? 0 : 1;
  s[3] = static_cast<uint8_t>(d.width);
  s[4] = static_cast<uint8_t>(d.width >> 8);
  s[5] = static_cast<uint8_t>(d.height);
  s[6] = static_cast<uint8_t>(d.height >> 8);
  s[7] = d.cursorRow;
  s[8] = d.cursorColumn;
  s[9] = d.cursorVisible ? 1 : 0;
  s[10] = d.cursorStart;
  s[11] = d.cursorEnd;
}

bool DecodeDisplay(const uint8_t* s, DisplayState* d) {
  if (s[2] > 1) return false;
  DisplayState out;
  out.mode = static_cast<uint16_t>(s[0] | s[1] << 8);
  out.kind = s[2] ? DisplayKind::Graphics : DisplayKind::Text;
  out.width = s[3] | s[4] << 8;
  out.height = s[5] | s[6] << 8;
  if (out.kind == DisplayKind::Graphics &&
      (out.width < 1 || out.width > 640 || out.height < 1 || out.height > 480)) {
    return false;
  }
  out.cursorRow = s[7];
  out.cursorColumn = s[8];
  out.cursorVisible = s[9] != 0;
  out.cursorStart = s[10];
  out.cursorEnd = s[11];
  *d = out;
  return true;
}

// The companion's side.

WindowLink::~WindowLink() {
  if (shared_) munmap(shared_, sizeof(SharedScreen));
  if (fd_ >= 0) close(fd_);
}

bool WindowLink::Attach(int fd, std::string* error) {
  int type = 0, domain = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET ||
      (length = sizeof domain, getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0) ||
      domain != AF_UNIX) {
    *error = "descriptor " + std::to_string(fd) + " is not a window's link";
    return false;
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  fd_ = fd;
  // The welcome was sent before the companion started.
  pollfd p{fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, 5000);
  } while (ready < 0 && errno == EINTR);
  Packet welcome;
  int memory = -1;
  if (ready <= 0 || ReceivePacket(fd, &welcome, &memory) != Received::Packet ||
      welcome.type != Message::Welcome || memory < 0) {
    if (memory >= 0) close(memory);
    *error = "the window said no welcome";
    return false;
  }
  struct stat st;
  void* map = MAP_FAILED;
  if (fstat(memory, &st) == 0 && static_cast<size_t>(st.st_size) >= sizeof(SharedScreen)) {
    map = mmap(nullptr, sizeof(SharedScreen), PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
  }
  close(memory);
  if (map == MAP_FAILED) {
    *error = "the window's picture memory cannot be used";
    return false;
  }
  shared_ = static_cast<SharedScreen*>(map);
  if (welcome.a >= 1000 && welcome.a <= 100000) refresh_ = welcome.a;
  if (welcome.b >= 1 && welcome.b <= 101) volume_ = static_cast<int>(welcome.b) - 1;
  return true;
}

bool WindowLink::Changed() const {
  if (first_ || CardLastWrite() >= since_) return true;
  uint8_t state[kStateBytes];
  EncodeDisplay(CardDisplay(), state);
  return std::memcmp(state, state_, sizeof state) != 0 ||
         std::memcmp(dac_, CardDac(), sizeof dac_) != 0 ||
         std::memcmp(text_, CardText(), sizeof text_) != 0;
}

bool WindowLink::Publish() {
  if (!owned_ || !shared_) return false;
  uint8_t state[kStateBytes];
  EncodeDisplay(CardDisplay(), state);
  bool changed = first_ || std::memcmp(state, state_, sizeof state) != 0 ||
                 std::memcmp(dac_, CardDac(), sizeof dac_) != 0 ||
                 std::memcmp(text_, CardText(), sizeof text_) != 0;
  const uint64_t since = since_;
  bool written = first_ || CardLastWrite() >= since;
  if (!changed && !written) return false;
  since_ = CardLook();
  // The picture's blocks written since the last frame; the first frame has them all.
  bool any = false;
  for (size_t b = 0; b < kPictureBlocks; ++b) {
    const size_t at = b << kVideoBlockShift;
    bool fresh = first_ || (written && CardWrittenSince(at, size_t{1} << kVideoBlockShift, since));
    shared_->changed[b] = fresh ? 1 : 0;
    if (!fresh) continue;
    std::memcpy(shared_->memory + at, CardMemory() + at, size_t{1} << kVideoBlockShift);
    any = true;
  }
  if (!changed && !any) return false;
  std::memcpy(shared_->state, state, sizeof state);
  std::memcpy(shared_->dac, CardDac(), kDacBytes);
  std::memcpy(shared_->text, CardText(), kTextBufferBytes);
  std::memcpy(state_, state, sizeof state);
  std::memcpy(dac_, CardDac(), sizeof dac_);
  std::memcpy(text_, CardText(), sizeof text_);
  first_ = false;
  Packet frame;
  frame.type = Message::Frame;
  if (!Send(frame)) return false;
  owned_ = false;
  return true;
}

// The parent's side.

struct CompanionScreen::Watcher {
  std::thread thread;
  int stop = -1;
  int process = -1;
  std::mutex mutex;
  std::vector<Packet> packets;
  bool ended = false;
  bool signalled = false;  // woken, and not collected since

  void Run(int socket, const std::function<void()>& wake) {
    for (;;) {
      pollfd fds[3] = {{socket, POLLIN, 0}, {process, POLLIN, 0}, {stop, POLLIN, 0}};
      if (poll(fds, 3, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[2].revents) return;
      std::vector<Packet> batch;
      bool gone = false;
      if (fds[0].revents) {
        for (;;) {
          Packet p;
          Received r = ReceivePacket(socket, &p);
          if (r == Received::Packet) {
            batch.push_back(std::move(p));
            continue;
          }
          gone = r == Received::Closed;
          break;
        }
      }
      if (fds[1].revents) gone = true;
      bool wakeNow;
      {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& p : batch) packets.push_back(std::move(p));
        if (gone) ended = true;
        wakeNow = !signalled && (!batch.empty() || gone);
        signalled = signalled || wakeNow;
      }
      if (wakeNow) wake();
      if (gone) return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    ended = true;
    if (!signalled) {
      signalled = true;
      wake();
    }
  }
};

CompanionScreen::CompanionScreen() : memory_(kPictureBytes, 0), stamps_(kPictureBlocks, 0) {}

CompanionScreen::~CompanionScreen() {
  if (watcher_) {
    uint64_t one = 1;
    if (write(watcher_->stop, &one, sizeof one) < 0) {
    }
    if (watcher_->thread.joinable()) watcher_->thread.join();
    close(watcher_->stop);
    if (watcher_->process >= 0) close(watcher_->process);
  }
  if (shared_) munmap(const_cast<SharedScreen*>(shared_), sizeof(SharedScreen));
  if (parentEnd_ >= 0) close(parentEnd_);
  if (childEnd_ >= 0) close(childEnd_);
}

bool CompanionScreen::Open(uint64_t refreshMicros, int volume, std::string* error) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    *error = std::string("cannot make the companion's link: ") + std::strerror(errno);
    return false;
  }
  parentEnd_ = ends[0];
  childEnd_ = ends[1];
  // The picture memory cannot shrink under the parent: its size is sealed before it is handed
  // over, and the parent maps it only to read.
  int memory = memfd_create("kolibri-screen", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (memory < 0 || ftruncate(memory, sizeof(SharedScreen)) != 0 ||
      fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    *error = std::string("cannot make the companion's picture memory: ") + std::strerror(errno);
    if (memory >= 0) close(memory);
    return false;
  }
  void* map = mmap(nullptr, sizeof(SharedScreen), PROT_READ, MAP_SHARED, memory, 0);
  if (map == MAP_FAILED) {
    *error = std::string("cannot map the companion's picture memory: ") + std::strerror(errno);
    close(memory);
    return false;
  }
  shared_ = static_cast<const SharedScreen*>(map);
  Packet welcome;
  welcome.type = Message::Welcome;
  welcome.a = static_cast<uint32_t>(refreshMicros);
  welcome.b = volume >= 0 && volume <= 100 ? static_cast<uint32_t>(volume) + 1 : 0;
  bool sent = SendPacket(parentEnd_, welcome, memory);
  close(memory);
  if (!sent) {
    *error = std::string("cannot greet the companion: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void CompanionScreen::Watch(pid_t pid, std::function<void()> wake) {
  if (childEnd_ >= 0) close(childEnd_);
  childEnd_ = -1;
  watcher_ = std::make_unique<Watcher>();
  watcher_->stop = eventfd(0, EFD_CLOEXEC);
  watcher_->process = ProcessDescriptor(pid);
  Watcher* w = watcher_.get();
  const int socket = parentEnd_;
  w->thread = std::thread([w, socket, wake = std::move(wake)] { w->Run(socket, wake); });
}

bool CompanionScreen::Collect(std::vector<Packet>* packets) {
  packets->clear();
  if (!watcher_) return true;
  std::lock_guard<std::mutex> lock(watcher_->mutex);
  packets->swap(watcher_->packets);
  watcher_->signalled = false;
  return watcher_->ended;
}

void CompanionScreen::Accept() {
  if (!shared_) return;
  DisplayState display;
  if (DecodeDisplay(shared_->state, &display)) display_ = display;
  for (size_t i = 0; i < kDacBytes; ++i) dac_[i] = shared_->dac[i] & 63;
  std::memcpy(text_, shared_->text, sizeof text_);
  for (size_t b = 0; b < kPictureBlocks; ++b) {
    if (!shared_->changed[b]) continue;
    const size_t at = b << kVideoBlockShift;
    std::memcpy(&memory_[at], shared_->memory + at, size_t{1} << kVideoBlockShift);
    stamps_[b] = stamp_;
    lastWrite_ = stamp_;
  }
  Packet taken;
  taken.type = Message::Taken;
  Send(taken);
}

// The window never waits on its companion: what a stuck one cannot take is dropped.
bool CompanionScreen::Send(const Packet& packet) {
  return screenlink::Send(parentEnd_, packet, -1, MSG_DONTWAIT);
}

bool CompanionScreen::WrittenSince(size_t from, size_t length, uint64_t since) const {
  if (length == 0 || from >= kPictureBytes) return false;
  if (length > kPictureBytes - from) length = kPictureBytes - from;
  for (size_t b = from >> kVideoBlockShift; b <= (from + length - 1) >> kVideoBlockShift; ++b) {
    if (stamps_[b] >= since) return true;
  }
  return false;
}

}  // namespace screenlink
