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
  bool Running() { return Connect(false); }
  // One request and its reply; false when the service cannot be reached or does not answer.
  bool Exchange(const std::vector<uint8_t>& request, Reply* reply, int timeoutMs = 0);

 private:
  bool Connect(bool mayStart = true);
  bool StartService();
  CdStatus Simple(const Request& r, Reply* reply, bool* playing);

  ClientOptions options_;
  int fd_ = -1;
  uint64_t lastStart_ = 0;  // when this client last tried to start the service
  bool started_ = false;    // this client started the service and has yet to tell its problems
  bool compared_ = false;   // what a running service holds was held against the named disc
  int volume_ = -1;         // the level to keep the service at; -1: none asked for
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

// The helper beside the running program: <its directory>/kolibri-cd.
std::string HelperBesideProgram();
// What KOLIBRI_CD names when it is unset: the sample disc of the issue in the current directory,
// or beside the program.
std::string DefaultDisc();

}  // namespace cd
