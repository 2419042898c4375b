#include "tests/scenarios/run.h"

#include "base/dac.h"
#include "graphics/font8x16.h"
#include "tests/support/command.h"
#include "tests/support/nonregular.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string TempDirectory(const std::string& name) {
  if (!name.empty()) {
    fs::path dir = fs::path(KOLIBRI_SHOTS_DIR) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
  }
  // A run without a name leaves nothing behind: its copy of the issue (45 MB) goes when the
  // test program ends, after the tests have looked at it.
  static std::vector<std::string> made;
  if (made.empty()) {
    std::atexit([] {
      for (const std::string& dir : made) {
        std::error_code ec;
        fs::remove_all(dir, ec);
      }
    });
  }
  char pattern[] = "/tmp/kolibri-scenario-XXXXXX";
  made.push_back(mkdtemp(pattern));
  return made.back();
}

}  // namespace

int RunResult::Find(const std::string& prefix, int from) const {
  for (int i = from; i < static_cast<int>(trace.size()); ++i) {
    if (trace[i].compare(0, prefix.size(), prefix) == 0) return i;
  }
  return -1;
}

std::string IssueFile(const std::string& name) {
  return std::string(KOLIBRI_ISSUE_DIR) + "/" + name;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

RunResult RunScenario(const Scenario& scenario) {
  RunResult run;
  run.directory = TempDirectory(scenario.name);
  for (const auto& entry : fs::directory_iterator(KOLIBRI_ISSUE_DIR)) {
    fs::path to = fs::path(run.directory) / entry.path().filename();
    // Folders (the music disc) are only read: linked, not copied.
    if (entry.is_directory()) {
      fs::create_directory_symlink(entry.path(), to);
      continue;
    }
    // The programs are hard-linked, not copied: the bad-file matrix's runs would otherwise copy
    // gigabytes. No run writes into a program; a fixture that replaces one is written as a new
    // file below.
    fs::remove(to);
    std::error_code linked;
    if ((entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none) {
      fs::create_hard_link(entry.path(), to, linked);
    }
    if (linked || !fs::exists(to)) fs::copy(entry.path(), to, fs::copy_options::overwrite_existing);
  }
  for (const auto& name : scenario.remove) fs::remove(fs::path(run.directory) / name);
  for (const auto& [name, bytes] : scenario.files) {
    fs::path path = fs::path(run.directory) / name;
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
    // A script fixture is a program the shell may start.
    if (bytes.rfind("#!", 0) == 0)
      fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
  }
  for (const auto& [name, what] : scenario.nonRegular) {
    fs::path path = fs::path(run.directory) / name;
    MakeNonRegular(path.string(), what);
  }
  std::string scriptPath = run.directory + "/script.txt";
  std::ofstream(scriptPath) << scenario.script;
  run.dumpPath = run.directory + "/end.png";
  std::string tracePath = run.directory + "/trace.txt";

  // A drive service of the run's own, gone soon after the run, unless the scenario shares one
  // between runs.
  auto shared = scenario.env.find("XDG_RUNTIME_DIR");
  std::string runtime = shared != scenario.env.end() ? shared->second : run.directory + "/run";
  if (shared == scenario.env.end()) {
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
  }
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime};
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    if (s.rfind("KOLIBRI_", 0) != 0 && s.rfind("XDG_RUNTIME_DIR=", 0) != 0) env.push_back(s);
  }
  // The scenario's own settings win over these.
  std::map<std::string, std::string> settings = {
      {"KOLIBRI_CD_IDLE", "2"},       {"KOLIBRI_HOST", "headless"},
      {"KOLIBRI_SCRIPT", scriptPath}, {"KOLIBRI_DUMP", run.dumpPath},
      {"KOLIBRI_TRACE", tracePath},   {"KOLIBRI_TIME_LIMIT", std::to_string(scenario.timeLimit)}};
  for (const auto& [k, v] : scenario.env) {
    if (k != "XDG_RUNTIME_DIR") settings[k] = v;
  }
  for (const auto& [k, v] : settings) env.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::string program = "./" + scenario.program;
  std::vector<std::string> args = {program};
  args.insert(args.end(), scenario.args.begin(), scenario.args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string previous = fs::current_path().string();
  fs::current_path(run.directory);
  pid_t pid;
  int status = 0;
  // What the program says on the terminal goes to a file of the run.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  DefaultSignals(&attributes);
  if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) == 0) {
    if (scenario.whileRunning) scenario.whileRunning(pid);
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  fs::current_path(previous);
  run.errors = ReadText(run.directory + "/stderr.txt");

  std::istringstream trace(ReadText(tracePath));
  for (std::string line; std::getline(trace, line);) {
    size_t space = line.find(' ');
    run.trace.push_back(space == std::string::npos ? line : line.substr(space + 1));
  }
  return run;
}

uint32_t Dump::At(int x, int y) const {
  const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

Dump LoadDump(const std::string& path) {
  // A palette picture (as the host writes them) or an RGB one, alike.
  Dump dump;
  dump.ok = pngio::ReadRgbPng(path, &dump.image).empty();
  return dump;
}

uint32_t MekColour(const std::string& mekPath, int x, int y) {
  std::string mek = ReadText(mekPath);
  if (mek.size() != 307968) return 0xFFFFFFFF;
  return MekPaletteColour(mekPath, static_cast<uint8_t>(mek[static_cast<size_t>(y) * 640 + x]));
}

namespace {

uint32_t EntryColour(const std::string& bytes, size_t at) {
  uint32_t c = 0;
  for (int k = 0; k < 3; ++k) {
    uint8_t v = static_cast<uint8_t>(bytes[at + k]) & 63;
    c = (c << 8) | DacLevel(v);
  }
  return c;
}

}  // namespace

uint32_t MekPaletteColour(const std::string& mekPath, int index) {
  std::string mek = ReadText(mekPath);
  if (mek.size() != 307968) return 0xFFFFFFFF;
  return EntryColour(mek, 307200 + static_cast<size_t>(index) * 3);
}

uint32_t PaletteFileColour(const std::string& palPath, int index) {
  std::string pal = ReadText(palPath);
  if (pal.size() != 768) return 0xFFFFFFFF;
  return EntryColour(pal, static_cast<size_t>(index) * 3);
}

std::string TextDiffers(const Dump& dump, int x, int y, const std::string& text, uint32_t colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    for (int r = 0; r < 16; ++r) {
      for (int k = 0; k < 8; ++k) {
        bool set = Font8x16[c * 16 + r] & (0x80 >> k);
        int px = x + static_cast<int>(i) * 8 + k, py = y + r;
        uint32_t want = set ? colour : 0;
        if (dump.At(px, py) != want) {
          return "character " + std::to_string(i) + " of '" + text + "' at " + std::to_string(px) +
                 "," + std::to_string(py);
        }
      }
    }
  }
  return "";
}
