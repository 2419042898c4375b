#include "cddrive/protocol.h"

namespace cd {

namespace {

void Put16(std::vector<uint8_t>* b, uint32_t v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>* b, uint32_t v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}

struct Reader {
  const uint8_t* p;
  size_t left;
  bool ok = true;
  uint32_t Get(int bytes) {
    if (left < static_cast<size_t>(bytes)) {
      ok = false;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    p += bytes;
    left -= static_cast<size_t>(bytes);
    return v;
  }
  std::string Text(size_t n) {
    if (left < n) {
      ok = false;
      return "";
    }
    std::string s(reinterpret_cast<const char*>(p), n);
    p += n;
    left -= n;
    return s;
  }
};

// A text of at most `max` bytes; one cut short is cut before a UTF-8 character, not inside it.
void PutText(std::vector<uint8_t>* b, const std::string& s, size_t max) {
  size_t n = s.size() < max ? s.size() : max;
  if (n < s.size()) {
    while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;
  }
  Put16(b, static_cast<uint32_t>(n));
  b->insert(b->end(), s.begin(), s.begin() + static_cast<ptrdiff_t>(n));
}

}  // namespace

std::vector<uint8_t> EncodeRequest(const Request& r) {
  std::vector<uint8_t> payload;
  if (r.op == Op::Play) {
    Put32(&payload, r.start);
    Put32(&payload, r.count);
  } else if (r.op == Op::Insert) {
    payload.assign(r.path.begin(), r.path.end());
  } else if (r.op == Op::Volume) {
    Put32(&payload, r.start);
  }
  std::vector<uint8_t> b;
  Put32(&b, kMagic);
  b.push_back(static_cast<uint8_t>(r.op));
  b.push_back(0);
  Put16(&b, static_cast<uint32_t>(payload.size()));
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Result DecodeRequest(const uint8_t* data, size_t size, bool truncated, Request* r) {
  if (truncated || size > kMaxRequest) return Result::TooLarge;
  Reader in{data, size};
  uint32_t magic = in.Get(4);
  uint32_t op = in.Get(1);
  uint32_t reserved = in.Get(1);
  uint32_t length = in.Get(2);
  if (!in.ok || magic != kMagic || reserved != 0 || length != in.left) return Result::Malformed;
  *r = Request();
  r->op = static_cast<Op>(op);
  switch (r->op) {
    case Op::Play:
      if (length != 8) return Result::Malformed;
      r->start = in.Get(4);
      r->count = in.Get(4);
      return Result::Ready;
    case Op::Insert:
      if (length > kMaxPath) return Result::TooLarge;
      r->path = in.Text(length);
      if (r->path.find('\0') != std::string::npos) return Result::Malformed;
      return Result::Ready;
    case Op::Volume:
      if (length != 4) return Result::Malformed;
      r->start = in.Get(4);
      return r->start <= kFullVolume ? Result::Ready : Result::Malformed;
    case Op::Toc:
    case Op::Stop:
    case Op::Eject:
    case Op::State:
      return length == 0 ? Result::Ready : Result::Malformed;
  }
  return Result::Unknown;
}

std::vector<uint8_t> EncodeReply(const Reply& r) {
  std::vector<uint8_t> payload;
  if (r.op == Op::Toc && r.result == Result::Ready) {
    payload.push_back(r.toc.first);
    payload.push_back(r.toc.last);
    Put32(&payload, r.toc.leadOut);
    for (int t = r.toc.first; t <= r.toc.last && t >= 1 && t <= kCdMaxTracks; ++t) {
      Put32(&payload, r.toc.tracks[t].start);
      payload.push_back(r.toc.tracks[t].control);
    }
  } else if (r.op == Op::State) {
    Put32(&payload, r.position);
    Put32(&payload, r.pid);
    PutText(&payload, r.source, kMaxPath);
    PutText(&payload, r.message, kMaxMessage);
  } else if (r.result == Result::Failed) {
    PutText(&payload, r.message, kMaxMessage);
  }
  std::vector<uint8_t> b;
  Put32(&b, kMagic);
  b.push_back(static_cast<uint8_t>(r.op));
  b.push_back(static_cast<uint8_t>(r.result));
  b.push_back(r.playing ? 1 : 0);
  b.push_back(0);
  Put16(&b, static_cast<uint32_t>(payload.size()));
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

bool DecodeReply(const uint8_t* data, size_t size, Reply* r) {
  if (size > kMaxReply) return false;
  Reader in{data, size};
  uint32_t magic = in.Get(4);
  *r = Reply();
  r->op = static_cast<Op>(in.Get(1));
  r->result = static_cast<Result>(in.Get(1));
  r->playing = in.Get(1) != 0;
  in.Get(1);
  uint32_t length = in.Get(2);
  if (!in.ok || magic != kMagic || length != in.left) return false;
  if (r->op == Op::Toc && r->result == Result::Ready) {
    r->toc.first = static_cast<uint8_t>(in.Get(1));
    r->toc.last = static_cast<uint8_t>(in.Get(1));
    r->toc.leadOut = in.Get(4);
    if (r->toc.first < 1 || r->toc.last > kCdMaxTracks) return false;
    for (int t = r->toc.first; t <= r->toc.last; ++t) {
      r->toc.tracks[t].start = in.Get(4);
      r->toc.tracks[t].control = static_cast<uint8_t>(in.Get(1));
    }
  } else if (r->op == Op::State) {
    r->position = in.Get(4);
    r->pid = in.Get(4);
    r->source = in.Text(in.Get(2));
    r->message = in.Text(in.Get(2));
  } else if (r->result == Result::Failed) {
    r->message = in.Text(in.Get(2));
  }
  return in.ok && in.left == 0;
}

std::vector<uint8_t> ErrorReply(Result result) {
  Reply r;
  r.op = static_cast<Op>(0);
  r.result = result;
  return EncodeReply(r);
}

}  // namespace cd
