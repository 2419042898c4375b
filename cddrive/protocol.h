// The messages between the programs and the drive service, one a packet on a Unix socket:
// a request of an 8-byte head and its payload, answered by a reply of a 10-byte head and its
// payload. Numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cdrom.h"

namespace cd {

constexpr uint32_t kMagic = 0x3144434B;  // "KCD1"
constexpr size_t kMaxPath = 4096;
// A reply's message (why a disc cannot be read, no audio device) is cut to this many bytes.
constexpr size_t kMaxMessage = 1024;
constexpr uint32_t kFullVolume = 100;
constexpr size_t kMaxRequest = 8 + kMaxPath;
// The largest reply of each kind: a table of contents of 99 tracks; a State with a path and a
// message at their longest; a Failed insert with its message.
constexpr size_t kMaxTocReply = 10 + 6 + 5 * kCdMaxTracks;
constexpr size_t kMaxStateReply = 10 + 4 + 4 + 2 + kMaxPath + 2 + kMaxMessage;
constexpr size_t kMaxFailedReply = 10 + 2 + kMaxMessage;
constexpr size_t kMaxReply = kMaxStateReply > kMaxTocReply ? kMaxStateReply : kMaxTocReply;
static_assert(kMaxReply >= kMaxFailedReply);

enum class Op : uint8_t {
  Toc = 1,   // -> first, last, lead-out, then start and control of each track
  Play = 2,  // start, count
  Stop = 3,
  Insert = 4,  // a sheet's or device's path; empty: the disc that was in the drive last
  Eject = 5,
  State = 6,   // -> position, the service's process, what the drive holds, its last problem
  Volume = 7,  // the level of what plays, 0-100 percent (in start)
};

enum class Result : uint8_t {
  Ready = 0,
  NoDisc = 1,
  Malformed = 0x10,  // a request of the wrong shape
  TooLarge = 0x11,
  Unknown = 0x12,  // an operation the service does not know
  Refused = 0x13,  // a connection of another user
  Failed = 0x14,   // the disc to insert cannot be read; the payload says why
  Busy = 0x15,     // a disc is being read: ask again in a moment
};

struct Request {
  Op op = Op::Toc;
  uint32_t start = 0, count = 0;
  std::string path;
};

inline Request MakeRequest(Op op, uint32_t start = 0, uint32_t count = 0, std::string path = {}) {
  Request r;
  r.op = op;
  r.start = start;
  r.count = count;
  r.path = std::move(path);
  return r;
}

struct Reply {
  Op op = Op::Toc;
  Result result = Result::Ready;
  bool playing = false;
  CdDiscInfo toc;
  uint32_t position = 0;
  uint32_t pid = 0;
  std::string source, message;
};

std::vector<uint8_t> EncodeRequest(const Request& r);
// `size` may exceed kMaxRequest when the packet was cut short on receipt (`truncated`).
Result DecodeRequest(const uint8_t* data, size_t size, bool truncated, Request* r);

std::vector<uint8_t> EncodeReply(const Reply& r);
bool DecodeReply(const uint8_t* data, size_t size, Reply* r);

// An error reply to a request that could not be decoded.
std::vector<uint8_t> ErrorReply(Result result);

}  // namespace cd
