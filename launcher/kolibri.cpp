// The command a user types and the desktop entry runs: sets the virtual PC up from its options
// and runs the magazine shell in the issue directory, which starts the companions itself. An
// install keeps the programs (libexec/kolibrimag/) apart from the issue's data
// (share/kolibrimag/issue06/); the shell runs in the data's directory, as DOS programs did, and
// finds its companions in the programs' folder (KOLIBRI_PROGRAMS).
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/folders.h"
#include "cddrive/client.h"
#include "launcher/paths.h"

extern char** environ;

namespace {

constexpr char kUsage[] =
    "Usage: kolibri [OPTION]...\n"
    "Read issue 06 of the Kolibrimag disk magazine.\n"
    "\n"
    "  --issue DIR            the issue directory (default: the installed sample issue)\n"
    "  --cd DISC|empty|none   put DISC (a CUE sheet, a disc image or a drive such as\n"
    "                         /dev/sr0) in the CD-ROM drive, empty it, or have none\n"
    "  --fullscreen           start in full screen\n"
    "  --scale integer|sharp|fill\n"
    "                         integer: whole multiples; sharp (default): whole multiples,\n"
    "                         then smoothly to fill the window at 4:3; fill: smooth only\n"
    "  --skip-intro           go straight to the opening picture\n"
    "  --no-sound             no speaker and no CD audio\n"
    "  --speed today|1997     1997: the fractals take the time such a machine took\n"
    "  --headless             no window: virtual time, for scripted runs\n"
    "  --script FILE          headless: the input script\n"
    "  --dump FILE.png        headless: the screen when the magazine ends\n"
    "  --version              print the version and exit\n"
    "  --help                 print this help and exit\n"
    "\n"
    "Keys in the window:\n"
    "  Alt+Enter      full screen on and off\n"
    "  Ctrl+F5        screenshot into the pictures folder\n"
    "  Ctrl+F4        eject the CD and insert it again\n"
    "  Ctrl+F8        cycle the scaling (sharp, integer, fill)\n"
    "  Ctrl+F9        mute and unmute\n"
    "  Ctrl+F10/F11   volume down/up\n"
    "  Pause          pause and resume\n"
    "  Ctrl+Pause     Ctrl-Break\n"
    "\n"
    "The magazine itself is driven by the mouse. Files it creates (km.cfg) go to\n"
    "$XDG_DATA_HOME/kolibrimag/ (default ~/.local/share/kolibrimag/); window settings are\n"
    "kept in $XDG_CONFIG_HOME/kolibrimag/kolibrimag.ini. KOLIBRI_* variables in the\n"
    "environment override both.\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "kolibri: %s\nTry 'kolibri --help' for more information.\n", problem);
  return 2;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

std::string ExecutableDirectory() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  self[n] = 0;
  std::string path = self;
  return path.substr(0, path.rfind('/'));
}

// The sample issue beside the launcher: in the build tree, or where it was installed.
std::string DefaultIssue() {
  std::string here = ExecutableDirectory();
  const std::string candidates[] = {here + "/../issue06", here + "/issue06",
                                    here + "/../" KOLIBRI_ISSUE_FROM_PREFIX,
                                    KOLIBRI_ISSUE_INSTALLED};
  for (const auto& c : candidates) {
    if (IsDirectory(c)) return c;
  }
  return KOLIBRI_ISSUE_INSTALLED;
}

bool HasShell(const std::string& folder) {
  struct stat st;
  std::string program = folder + "/kolibrimag";
  return stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(program.c_str(), X_OK) == 0;
}

// The folder of the programs: installed beside the launcher, or a built issue's own (which
// holds them with its data), or the build tree's; empty when there is none.
std::string ProgramFolder(const std::string& issue) {
  std::string here = ExecutableDirectory();
  const std::string candidates[] = {here + "/../" KOLIBRI_PROGRAMS_FROM_PREFIX, issue,
                                    here + "/../issue06", KOLIBRI_PROGRAMS_INSTALLED};
  for (const auto& c : candidates) {
    if (HasShell(c)) return c;
  }
  return "";
}

// The per-user folder for what the programs of an issue write; "" when the user has no home.
std::string DataFolder(const std::string& issue) {
  std::string base = folders::Xdg("XDG_DATA_HOME", ".local/share");
  if (base.empty()) return "";
  std::string name = issue;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  name = name.substr(name.rfind('/') + 1);
  if (name.empty() || name == "." || name == "..") name = "issue";
  return base + "/kolibrimag/" + name;
}

bool MakeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return IsDirectory(path);
}

pid_t child = 0;

void Forward(int signal) {
  if (child > 0) kill(child, signal);
}

}  // namespace

int main(int argc, char** argv) {
  std::string issue, scale, speed, script, dump, disc;
  bool fullscreen = false, skipIntro = false, noSound = false, headless = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("kolibri (Kolibrimag 06) %s\n", KOLIBRI_VERSION);
      return 0;
    } else if (a == "--issue") {
      if (!value(&issue)) return Usage("--issue needs a directory");
    } else if (a == "--cd") {
      if (!value(&disc)) return Usage("--cd takes a disc, empty or none");
    } else if (a == "--scale") {
      if (!value(&scale) || (scale != "integer" && scale != "sharp" && scale != "fill")) {
        return Usage("--scale takes integer, sharp or fill");
      }
    } else if (a == "--speed") {
      if (!value(&speed) || (speed != "today" && speed != "1997")) {
        return Usage("--speed takes today or 1997");
      }
    } else if (a == "--script") {
      if (!value(&script)) return Usage("--script needs a file");
    } else if (a == "--dump") {
      if (!value(&dump)) return Usage("--dump needs a file");
    } else if (a == "--fullscreen") {
      fullscreen = true;
    } else if (a == "--skip-intro") {
      skipIntro = true;
    } else if (a == "--no-sound") {
      noSound = true;
    } else if (a == "--headless") {
      headless = true;
    } else {
      return Usage(("unknown option '" + a + "'").c_str());
    }
  }
  if (!headless && (!script.empty() || !dump.empty())) {
    return Usage("--script and --dump go with --headless");
  }
  if (issue.empty()) issue = DefaultIssue();
  issue = Absolute(issue);
  if (!IsDirectory(issue)) {
    std::fprintf(stderr, "kolibri: %s: no such issue directory\n", issue.c_str());
    return 1;
  }
  const char* named = std::getenv("KOLIBRI_PROGRAMS");
  std::string programs = named && *named ? Absolute(named) : ProgramFolder(issue);
  if (programs.empty() || !HasShell(programs)) {
    std::fprintf(stderr, "kolibri: %s: no runnable kolibrimag there\n",
                 programs.empty() ? issue.c_str() : programs.c_str());
    return 1;
  }
  if (!disc.empty() && disc != "empty" && disc != "none") {
    disc = Absolute(disc);
    struct stat st;
    if (stat(disc.c_str(), &st) != 0) {
      std::fprintf(stderr, "kolibri: --cd %s: %s\n", disc.c_str(), std::strerror(errno));
      return 1;
    }
  }
  // The start directory, for the headless host's relative paths.
  char start[4096];
  std::string started = getcwd(start, sizeof start) ? start : "";

  // Options become the virtual PC's settings, unless the environment already sets them.
  auto set = [](const char* name, const std::string& v) { setenv(name, v.c_str(), 1); };
  if (headless) set("KOLIBRI_HOST", "headless");
  if (!script.empty()) set("KOLIBRI_SCRIPT", Absolute(script));
  if (!dump.empty()) set("KOLIBRI_DUMP", Absolute(dump));
  if (fullscreen) set("KOLIBRI_FULLSCREEN", "1");
  if (!scale.empty()) set("KOLIBRI_SCALE", scale);
  if (noSound) set("KOLIBRI_SOUND", "0");
  if (!speed.empty()) set("KOLIBRI_SPEED", speed);
  set("KOLIBRI_PROGRAMS", programs);
  if (!started.empty() && !std::getenv("KOLIBRI_START_DIR")) set("KOLIBRI_START_DIR", started);
  if (!disc.empty()) {
    set("KOLIBRI_CD", disc);
    // The drive is the session's: a running service takes the disc as Ctrl+F4 would take a new
    // one; one that is not running yet starts with it.
    if (disc != "none") {
      cd::ClientOptions options;
      std::string error;
      options.dir = cd::ServiceDirectory(&error);
      cd::DriveClient drive(options);
      if (!options.dir.empty() && drive.Running() && !drive.Insert(disc, &error)) {
        std::fprintf(stderr, "kolibri: --cd %s: %s\n", disc.c_str(), error.c_str());
      }
    }
  }
  if (!std::getenv("KOLIBRI_DATA")) {
    std::string data = DataFolder(issue);
    if (data.empty()) {
      std::fprintf(stderr,
                   "kolibri: no home folder for what the magazine writes (HOME is not set and the "
                   "user has none); set HOME or KOLIBRI_DATA\n");
      return 1;
    }
    if (!MakeFolders(data)) {
      std::fprintf(stderr, "kolibri: cannot create %s: %s\n", data.c_str(), std::strerror(errno));
      return 1;
    }
    set("KOLIBRI_DATA", data);
  }
  if (chdir(issue.c_str()) != 0) {
    std::fprintf(stderr, "kolibri: %s: %s\n", issue.c_str(), std::strerror(errno));
    return 1;
  }

  // The shell counts the words of its command line: exactly one skips the intro.
  std::vector<char*> args;
  std::string name = programs + "/kolibrimag", word = "x";
  args.push_back(name.data());
  if (skipIntro) args.push_back(word.data());
  args.push_back(nullptr);

  struct sigaction forward {};
  forward.sa_handler = Forward;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &forward, nullptr);
  int error = posix_spawn(&child, name.c_str(), nullptr, nullptr, args.data(), environ);
  if (error != 0) {
    std::fprintf(stderr, "kolibri: cannot start %s: %s\n", name.c_str(), std::strerror(error));
    return 1;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  int code = WEXITSTATUS(status);
  // Closing the window (or Ctrl-Break) is how a reader ends the magazine, as is its exit button.
  return code == 255 ? 0 : code;
}
