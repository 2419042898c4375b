// The drives a host gives its machine: a client of the drive service, or the drive's logic run
// inside the program on the machine's clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <sys/types.h>

#include "cddrive/drive.h"
#include "cddrive/protocol.h"
#include "platform/cdrom.h"

namespace cd {

// A drive whose disc can be changed from outside the machine (a dropped file, a script).
struct ChangerDrive : CdDrive {
  // Puts a sheet or device in the drive ("" = the disc that was in it last); false and a
  // reason when it cannot be read, and the drive then holds no disc.
  virtual bool Insert(const std::string& source, std::string* error) = 0;
  virtual void Eject() = 0;
};

// How the last request to the service went.
enum class Reach : uint8_t {
  Answered,
  Busy,       // the service is reading a disc, and stayed so until the request's time was up
  NoAnswer,   // a service is there and does not answer (it is being replaced)
  NoService,  // none runs, and none could be started
};

struct ClientOptions {
  std::string dir;            // the service's directory
  std::string helper;         // the service program, started when no service runs
  std::string source;         // the disc it starts with
  bool sourceNamed = false;   // the user named it: a service that holds another says so
  int timeoutMs = 1500;       // for one answer
  int slowTimeoutMs = 15000;  // for one that reads a disc (inserting, a service starting)
};

class DriveClient final : public ChangerDrive {
 public:
  explicit DriveClient(ClientOptions options) : options_(std::move(options)) {}
  ~DriveClient() override;

  CdStatus Disc(CdDiscInfo* info, bool* playing) override;
  CdStatus Play(uint32_t start, uint32_t count, bool* playing) override;
  CdStatus Stop(bool* playing) override;
  bool Insert(const std::string& source, std::string* error) override;
  void Eject() override;
  // Told to a running service at once, and to the service before every play.
  void SetVolume(int percent) override;

  // What the service holds and the last problem it met; false when it cannot be reached.
  bool State(Reply* reply);
  // Whether a service runs (none is started to find out).
  bool Running();
  // One request and its reply within `timeoutMs` (the options' when 0); false when the service
  // cannot be reached, does not answer or stays busy. A busy service is asked again, and a
  // connection that the service dropped unasked is made anew once.
  bool Exchange(const std::vector<uint8_t>& request, Reply* reply, int timeoutMs = 0);
  Reach LastReach() const { return reach_; }

 private:
  bool Connect(bool mayStart, uint64_t deadline);
  // Starts a service; its process, or 0 when none could be started.
  pid_t StartService();
  // A service that does not answer: its socket is noted and a replacement started, which
  // takes the place over; until then requests wait (within their time) for the new socket.
  void NoteStuck();
  void Disconnect();
  CdStatus Simple(const Request& r, Reply* reply, bool* playing);

  ClientOptions options_;
  int fd_ = -1;
  uint64_t lastStart_ = 0;   // when this client last tried to start the service
  bool started_ = false;     // this client started the service and has yet to tell its problems
  bool compared_ = false;    // what a running service holds was held against the named disc
  int volume_ = -1;          // the level to keep the service at; -1: none asked for
  uint64_t stuck_ = 0;       // the socket (its inode) of a service that did not answer
  uint64_t stuckSince_ = 0;  // when
  uint64_t replaced_ = 0;    // the last such socket that a replacement was started for
  Reach reach_ = Reach::NoService;
};

// The drive's logic inside the program, on the machine's clock (no service, no audio).
class LocalDrive final : public ChangerDrive {
 public:
  LocalDrive(const std::string& source, std::function<uint64_t()> clock, std::string* error);
  CdStatus Disc(CdDiscInfo* info, bool* playing) override;
  CdStatus Play(uint32_t start, uint32_t count, bool* playing) override;
  CdStatus Stop(bool* playing) override;
  bool Insert(const std::string& source, std::string* error) override;
  void Eject() override;

 private:
  DriveCore core_;
  std::function<uint64_t()> clock_;
  std::string last_;
};

// The directory of the socket: $XDG_RUNTIME_DIR/kolibri-cd, or a directory of the user in the
// temporary folder. Made 0700 when missing; refused (empty, with the reason) when it is not a
// directory of this user or others may enter it.
std::string ServiceDirectory(std::string* error);
bool PrivateDirectory(const std::string& dir, std::string* error);

// Whether a connection whose peer has `peer` may use a service of `self`.
inline bool PeerAllowed(uid_t peer, uid_t self) {
  return peer == self;
}

uint64_t MonotonicMicros();

// Whether a service in `dir` answers a request within `ms`.
bool ServiceAnswers(const std::string& dir, int ms);

// The helper beside the running program: <its directory>/kolibri-cd.
std::string HelperBesideProgram();
// What KOLIBRI_CD names when it is unset: the sample disc of the issue in the current directory,
// or beside the program.
std::string DefaultDisc();

}  // namespace cd
