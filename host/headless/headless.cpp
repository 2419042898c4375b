#include "host/headless/headless.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <vector>

#include "base/cp852.h"
#include "host/core/cd.h"
#include "host/core/child.h"
#include "host/core/files.h"
#include "host/core/keys.h"
#include "host/core/render.h"
#include "host/core/settings.h"
#include "platform/face.h"

namespace {

enum class Op { Move, Press, Release, Key, Break, Type, Shot, Insert, Eject };

struct Event {
  uint64_t at = 0;  // virtual microseconds
  Op op = Op::Move;
  int x = 0, y = 0;  // move position, or button (0 left, 1 right)
  uint16_t key = 0;
  std::string text;
};

// A decimal number from `low` to `high`, nothing else on the word.
bool ParseInt(const std::string& s, long long low, long long high, long long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (*end || errno == ERANGE || v < low || v > high) return false;
  *out = v;
  return true;
}

// The longest a script may wait in all: the longest time limit there is, 10^9 s.
constexpr long long kMaxScriptMillis = 1000000000000LL;
// A mouse position is a 16-bit register; the driver clamps it to its range.
constexpr long long kMinPosition = -32768, kMaxPosition = 32767;

bool ParseKey(const std::string& name, Event* e) {
  if (name == "Ctrl-Break") {
    e->op = Op::Break;
    return true;
  }
  e->op = Op::Key;
  if (uint16_t key = NamedKeyWord(KeyNames::Script, name.c_str())) {
    e->key = key;
    return true;
  }
  const char* p = name.data();
  const char* end = p + name.size();
  char32_t cp = NextUtf8(&p, end);
  if (p != end || cp == 0) return false;
  int code = UnicodeToCp852(cp);
  if (code < 0) return false;
  e->key = KeyWordForCharacter(static_cast<uint8_t>(code));
  return true;
}

struct HeadlessHost final : HostOfFiles {
  uint64_t now = 0;
  uint64_t limit = 0;
  std::deque<Event> events;
  std::deque<uint16_t> typed;  // keys waiting for room in the BIOS buffer
  uint16_t buttons = 0;
  cd::ChangerDrive* drive = nullptr;
  std::string scriptPath;  // which no shot may write over
  std::string startDirectory;

  uint64_t Micros() override { return now; }
  CdDrive* Drive() override { return drive; }

  void Poll() override { RunDue(); }

  void Idle(uint64_t until) override {
    uint64_t next = events.empty() ? kNever : events.front().at;
    if (!typed.empty() && !KeyboardHostFull()) next = now;
    uint64_t target = until < next ? until : next;
    if (target == kNever) target = limit + 1;
    Advance(target);
  }

  void Spend(uint64_t micros) override { Advance(now + micros); }

  void Tone(uint32_t) override {}
  void Silence() override {}

  // The child runs on a clock of its own, from this one's time of day. This clock then goes on
  // by the time the child ran (and a millisecond to load it), as the window's does; the
  // script's own times, and its limit, wait for it: the steps after a companion come as long
  // after its end as the script says.
  bool Execute(const std::string& path, const std::string& tail) override {
    uint64_t ran = 0;
    bool started = RunChild(path, tail, ClockNow(), &ran);
    uint64_t spent = ran + 1000;
    for (Event& e : events) e.at += spent;
    limit = limit > kNever - spent ? kNever : limit + spent;
    Advance(now + spent);
    return started;
  }

  void Advance(uint64_t target) {
    if (target > now) now = target;
    if (now > limit) {
      now = limit;
      EndProgram(124);
    }
    RunDue();
  }

  // Typed keys wait here for room in the BIOS buffer: the script types as fast as the program
  // reads, and never into a full buffer.
  void FeedTyped() {
    while (!typed.empty() && !KeyboardHostFull()) {
      KeyboardHostPush(typed.front());
      typed.pop_front();
    }
  }

  void RunDue() {
    FeedTyped();
    while (!events.empty() && events.front().at <= now) {
      Event e = events.front();
      events.pop_front();
      Apply(e);
    }
  }

  void Apply(const Event& e) {
    switch (e.op) {
      case Op::Move:
        MouseHostMove(e.x, e.y);
        break;
      case Op::Press:
        buttons |= static_cast<uint16_t>(1 << e.x);
        MouseHostButtons(buttons);
        break;
      case Op::Release:
        buttons &= static_cast<uint16_t>(~(1 << e.x));
        MouseHostButtons(buttons);
        break;
      case Op::Key:
        typed.push_back(e.key);
        break;
      case Op::Break:
        KeyboardHostBreak();
        break;
      case Op::Type: {
        const char* p = e.text.data();
        const char* end = p + e.text.size();
        while (p < end) {
          int code = UnicodeToCp852(NextUtf8(&p, end));
          if (code >= 0) typed.push_back(KeyWordForCharacter(static_cast<uint8_t>(code)));
        }
        break;
      }
      case Op::Shot: {
        std::string error;
        const std::string shot = FromStartDirectory(startDirectory, e.text);
        if (CardDisplay().kind == DisplayKind::Text && !scriptPath.empty() &&
            SameFile(DumpTextPath(shot), scriptPath)) {
          error = "shot " + e.text + ": its text " + DumpTextPath(shot) +
                  " would write over the script; not taken";
        } else {
          error = DumpScreen(shot, now, DumpPacking::Quick);
        }
        if (!error.empty()) std::fprintf(stderr, "headless: %s\n", error.c_str());
        break;
      }
      case Op::Insert:
        InsertDisc(drive, FromStartDirectory(startDirectory, e.text), "headless");
        break;
      case Op::Eject:
        if (drive) drive->Eject();
        break;
    }
    FeedTyped();
  }

  // The child's clock: the start clock moved on by the virtual time spent.
  std::string ClockNow() {
    DosDate d;
    DosTime t;
    ReadClock(&d, &t);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", d.year, d.month, d.day,
                  t.hour, t.minute, t.second);
    return text;
  }
};

Event MouseButton(uint64_t at, Op op) {
  Event e;
  e.at = at;
  e.op = op;
  return e;
}

bool ParseScript(const std::string& script, const std::string& scriptPath,
                 const std::string& startDirectory, std::deque<Event>* events, std::string* error) {
  std::istringstream in(script);
  std::string line;
  uint64_t t = 0;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    std::string command = line.substr(0, line.find(' '));
    std::string rest = command.size() < line.size() ? line.substr(command.size() + 1) : "";
    std::istringstream words(rest);
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    auto fail = [&](const std::string& what) {
      *error = "script line " + std::to_string(number) + ": " + what;
      return false;
    };
    long long a, b;
    Event e;
    e.at = t;
    if (command == "wait") {
      if (args.size() != 1 || !ParseInt(args[0], 0, kMaxScriptMillis, &a)) return fail("wait MS");
      if (static_cast<uint64_t>(a) > static_cast<uint64_t>(kMaxScriptMillis) - t / 1000) {
        return fail("wait MS: the waits come to more than " + std::to_string(kMaxScriptMillis) +
                    " ms in all");
      }
      t += static_cast<uint64_t>(a) * 1000;
    } else if (command == "move" || command == "click") {
      if (args.size() != 2 || !ParseInt(args[0], kMinPosition, kMaxPosition, &a) ||
          !ParseInt(args[1], kMinPosition, kMaxPosition, &b)) {
        return fail(command + " X Y (-32768 to 32767)");
      }
      e.x = static_cast<int>(a);
      e.y = static_cast<int>(b);
      events->push_back(e);
      if (command == "click") {
        events->push_back(MouseButton(t, Op::Press));
        t += 50000;
        events->push_back(MouseButton(t, Op::Release));
      }
    } else if (command == "press" || command == "release") {
      if (args.size() != 1 || (args[0] != "left" && args[0] != "right")) {
        return fail(command + " left|right");
      }
      e.op = command == "press" ? Op::Press : Op::Release;
      e.x = args[0] == "left" ? 0 : 1;
      events->push_back(e);
    } else if (command == "key") {
      if (args.size() != 1 || !ParseKey(args[0], &e)) return fail("unknown key '" + rest + "'");
      events->push_back(e);
    } else if (command == "type") {
      e.op = Op::Type;
      e.text = rest;
      events->push_back(e);
    } else if (command == "shot") {
      if (args.size() != 1) return fail("shot FILE.png");
      // Its text, written in text mode only, is looked at when the shot is taken.
      if (!scriptPath.empty() &&
          SameFile(FromStartDirectory(startDirectory, args[0]), scriptPath)) {
        return fail("shot " + args[0] + " would write over the script");
      }
      e.op = Op::Shot;
      e.text = args[0];
      events->push_back(e);
    } else if (command == "insert") {
      // The rest of the line is the path, blanks and all.
      if (rest.empty()) return fail("insert PATH");
      e.op = Op::Insert;
      e.text = rest;
      events->push_back(e);
    } else if (command == "eject") {
      if (!args.empty()) return fail("eject");
      e.op = Op::Eject;
      events->push_back(e);
    } else {
      return fail("unknown command '" + command + "'");
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<Host> MakeHeadlessHost(const HeadlessOptions& options, std::string* error) {
  auto host = std::make_unique<HeadlessHost>();
  host->limit = options.timeLimitMicros;
  host->drive = options.drive;
  host->scriptPath = options.scriptPath;
  host->startDirectory = options.startDirectory;
  if (!ParseScript(options.script, options.scriptPath, options.startDirectory, &host->events,
                   error)) {
    return nullptr;
  }
  return host;
}
