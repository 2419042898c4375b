#include "host/headless/headless.h"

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

bool ParseInt(const std::string& s, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end) return false;
  *out = v;
  return true;
}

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

struct HeadlessHost final : Host {
  uint64_t now = 0;
  uint64_t limit = 0;
  std::deque<Event> events;
  std::deque<uint16_t> typed;  // keys waiting for room in the BIOS buffer
  uint16_t buttons = 0;
  cd::ChangerDrive* drive = nullptr;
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

  std::FILE* OpenFile(const std::string& path, bool write, int* error, uint64_t* size) override {
    return OpenRegularFile(path, write, error, size);
  }
  bool ListFolder(const std::string& folder, std::vector<std::string>* names) override {
    return ListFolderNames(folder, names);
  }

  bool Execute(const std::string& path, const std::string& tail) override {
    bool started = RunChild(path, tail, ClockNow());
    Advance(now + 1000);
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

  void RunDue() {
    while (!typed.empty() && KeyboardHostPush(typed.front())) typed.pop_front();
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
        std::string error = DumpScreen(FromStartDirectory(startDirectory, e.text), now);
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
    while (!typed.empty() && KeyboardHostPush(typed.front())) typed.pop_front();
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

bool ParseScript(const std::string& script, std::deque<Event>* events, std::string* error) {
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
    long a, b;
    Event e;
    e.at = t;
    if (command == "wait") {
      if (args.size() != 1 || !ParseInt(args[0], &a) || a < 0) return fail("wait MS");
      t += static_cast<uint64_t>(a) * 1000;
    } else if (command == "move" || command == "click") {
      if (args.size() != 2 || !ParseInt(args[0], &a) || !ParseInt(args[1], &b)) {
        return fail(command + " X Y");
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
  host->startDirectory = options.startDirectory;
  if (!ParseScript(options.script, &host->events, error)) return nullptr;
  return host;
}
