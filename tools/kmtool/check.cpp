// kmtool check: looks over an issue directory the way the shell will use it, and says what
// would go wrong.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/adapter.h"
#include "shell/dispatch.h"
#include "tools/kmtool/articlestore.h"
#include "tools/kmtool/commands.h"
#include "viewers/pcx.h"
#include "viewers/store.h"

namespace fs = std::filesystem;

namespace {

struct Report {
  int problems = 0;
  void Ok(const std::string& name, const std::string& detail) {
    std::printf("ok       %-13s %s\n", name.c_str(), detail.c_str());
  }
  void Note(const std::string& name, const std::string& detail) {
    std::printf("note     %-13s %s\n", name.c_str(), detail.c_str());
  }
  void Problem(const std::string& name, const std::string& detail) {
    std::printf("PROBLEM  %-13s %s\n", name.c_str(), detail.c_str());
    ++problems;
  }
};

// The file of the directory with this name, matched without regard to case as the shell does.
std::string Find(const std::string& directory, const std::string& name) {
  std::error_code ec;
  std::string found;
  for (const auto& entry : fs::directory_iterator(directory, ec)) {
    std::string file = entry.path().filename().string();
    if (file == name) return entry.path().string();
    if (found.empty() && file.size() == name.size() &&
        strncasecmp(file.c_str(), name.c_str(), name.size()) == 0) {
      found = entry.path().string();
    }
  }
  return found;
}

bool Load(Report& report, const std::string& directory, const std::string& name,
          const std::string& whenMissing, bool missingIsProblem, std::vector<uint8_t>* bytes) {
  std::string path = Find(directory, name);
  if (path.empty()) {
    if (missingIsProblem) {
      report.Problem(name, "missing: " + whenMissing);
    } else {
      report.Note(name, "missing: " + whenMissing);
    }
    return false;
  }
  std::string error;
  if (!ReadFile(path, bytes, &error)) {
    // What the shell does when the open fails: a checked file stops it with error 5 (access
    // denied), a probed one leaves its row doing nothing.
    if (error.rfind(path + ": ", 0) == 0) error = error.substr(path.size() + 2);
    report.Problem(name, error + (missingIsProblem ? " (the shell stops with error 5)"
                                                   : " (" + whenMissing + ")"));
    return false;
  }
  return true;
}

bool PaletteInRange(const uint8_t* p) {
  for (int i = 0; i < 768; ++i) {
    if (p[i] > 63) return false;
  }
  return true;
}

void CheckMek(Report& report, const std::string& directory, const char* name,
              const std::string& whenMissing, bool required) {
  std::vector<uint8_t> b;
  if (!Load(report, directory, name, whenMissing, required, &b)) return;
  if (b.size() < 307968) {
    report.Problem(name, std::to_string(b.size()) +
                             " bytes; a picture needs 307968 (the shell stops with error 100)");
  } else if (!PaletteInRange(&b[307200])) {
    report.Problem(name, "palette values above 63: the DAC keeps only their low 6 bits");
  } else {
    report.Ok(name, b.size() == 307968 ? "640x480 picture and palette"
                                       : "picture and palette (bytes after them are not read)");
  }
}

uint16_t Word(const std::vector<uint8_t>& b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}

void CheckPcx(Report& report, const std::string& directory, const DispatchEntry& e) {
  std::vector<uint8_t> b;
  if (!Load(report, directory, e.file, "its menu row does nothing", false, &b)) return;
  std::string name = e.file;
  // The shell's viewer reads the palette first, from the last 768 bytes, then whatever follows
  // the header: a shorter file stops it, any longer one is drawn.
  if (b.size() < kPcxPaletteBytes) {
    report.Problem(name, std::to_string(b.size()) +
                             " bytes, shorter than the palette (the shell stops with error 100)");
    return;
  }
  if (b.size() < kPcxHeaderBytes + 1 + kPcxPaletteBytes) {
    report.Problem(name,
                   std::to_string(b.size()) +
                       " bytes, too short for a header, pixels and a palette (shown garbled)");
    return;
  }
  int width = Word(b, 8) - Word(b, 4) + 1, height = Word(b, 10) - Word(b, 6) + 1;
  std::vector<std::string> faults;
  if (b[0] != 0x0A) faults.push_back("not a PCX file");
  if (b[2] != 1) faults.push_back("not run-length coded");
  if (b[3] != 8 || b[65] != 1) faults.push_back("not 8 bits in one plane");
  if (Word(b, 66) != e.width) {
    faults.push_back("lines of " + std::to_string(Word(b, 66)) + " bytes where the menu shows " +
                     std::to_string(e.width) + " pixels");
  }
  if (width != e.width || height != e.height) {
    faults.push_back(std::to_string(width) + "x" + std::to_string(height) +
                     " where the menu shows " + std::to_string(e.width) + "x" +
                     std::to_string(e.height));
  }
  if (b[b.size() - 769] != 0x0C) faults.push_back("no palette marker before the last 768 bytes");
  if (faults.empty()) {
    report.Ok(name, std::to_string(width) + "x" + std::to_string(height) + " at " +
                        std::to_string(e.x) + "," + std::to_string(e.y));
    return;
  }
  std::string text;
  for (const auto& f : faults) text += (text.empty() ? "" : "; ") + f;
  report.Problem(name, text + " (shown garbled)");
}

void CheckStore(Report& report, const std::string& directory) {
  std::vector<uint8_t> store;
  if (!Load(report, directory, kArticleStore, "the article rows do nothing", false, &store)) return;
  int key = FindStoreKey(store);
  if (key < 0) {
    report.Problem(kArticleStore, "no constant fits its line ends: not an article store");
    return;
  }
  if (key != kStoreKey) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "made with the constant %02Xh, ours is %02Xh: 'kmtool store-key' re-encodes it",
                  key, kStoreKey);
    report.Problem(kArticleStore, text);
    return;
  }
  int faults = 0;
  for (const StoreArticle& article : StoreArticles()) {
    std::vector<std::string> warnings;
    ExtractArticle(article, store, &warnings);
    for (const auto& w : warnings) {
      report.Problem(kArticleStore, w);
      ++faults;
    }
  }
  if (faults == 0) {
    report.Ok(kArticleStore, std::to_string(StoreArticles().size()) + " articles in place");
  }
}

// A rotozoom texture: the demo loads its palette, then needs every texel.
void CheckPic(Report& report, const std::string& directory, const char* name, const char* half) {
  std::vector<uint8_t> b;
  std::string missing = std::string("the top strip's ") + half +
                        " half starts the rotozoom demo, which stops at once with error 2";
  if (!Load(report, directory, name, missing, true, &b)) return;
  if (b.size() < 768) {
    report.Problem(name, std::to_string(b.size()) +
                             " bytes, shorter than its palette: the demo stops with error 100");
  } else if (b.size() < 66304) {
    report.Problem(name, std::to_string(b.size()) +
                             " bytes; a texture needs 66304 (the demo loads the palette, then "
                             "stops with error 100)");
  } else if (!PaletteInRange(b.data())) {
    report.Problem(name, "palette values above 63: the DAC keeps only their low 6 bits");
  } else {
    report.Ok(name, b.size() == 66304 ? "256x256 texture and palette"
                                      : "texture and palette (bytes after them are not read)");
  }
}

void CheckConfig(Report& report, const std::string& directory) {
  std::string path = Find(directory, "km.cfg");
  if (path.empty()) return;
  std::vector<uint8_t> b;
  std::string error;
  if (!ReadFile(path, &b, &error)) {
    if (error.rfind(path + ": ", 0) == 0) error = error.substr(path.size() + 2);
    report.Problem("km.cfg", error +
                                 " (without a VESA BIOS the shell asks for the chipset, then stops "
                                 "with error 5 as the answer cannot be stored)");
    return;
  }
  int chipset = b.empty() ? -1 : ChipsetForKey(b[0]);
  if (chipset < 0) {
    report.Problem("km.cfg",
                   "its first character is not a menu key: without a VESA BIOS the "
                   "shell ends at once (delete the file to be asked again)");
  } else {
    report.Ok("km.cfg", chipset == 0 ? "the VESA BIOS" : "chipset " + std::to_string(chipset));
  }
}

// Where the launcher takes the programs from when an install keeps them apart from the issue's
// data: KOLIBRI_PROGRAMS, else the folder installed beside kmtool; empty when there is none.
std::string ProgramFolder() {
  if (const char* named = std::getenv("KOLIBRI_PROGRAMS"); named && *named) return named;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  fs::path installed = self.parent_path().parent_path() / "libexec" / "kolibrimag";
  return fs::is_directory(installed, ec) ? installed.string() : "";
}

void CheckProgram(Report& report, const std::string& directory, const char* name,
                  const char* role) {
  // The shell finds a program in the programs' folder first, as the launcher runs it.
  const std::string programs = ProgramFolder();
  std::string path = programs.empty() ? "" : Find(programs, name);
  const bool installed = !path.empty();
  if (!installed) path = Find(directory, name);
  struct stat st;
  if (path.empty()) {
    report.Note(name, std::string("missing: the ") + role + " does not start");
  } else if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    report.Problem(name, std::string("not a regular file: the ") + role + " does not start");
  } else if (access(path.c_str(), X_OK) != 0) {
    report.Problem(name, std::string("not executable: the ") + role + " does not start");
  } else {
    report.Ok(name, installed ? std::string(role) + ", in " + programs : std::string(role));
  }
}

}  // namespace

int RunCheck(const std::vector<std::string>& args) {
  if (args.size() != 1) return UsageError("kmtool check ISSUE_DIR");
  const std::string& dir = args[0];
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return Fail(dir + " is not a directory");
  Report report;
  CheckMek(report, dir, "napos.mek", "the shell stops at start-up with error 2", true);
  CheckMek(report, dir, "alap2.mek", "the shell stops at start-up with error 2", true);
  CheckMek(report, dir, "ejjel.mek", "the shell stops at its end with error 2", true);
  CheckMek(report, dir, "kmlogo.mek", "the intro stops the shell with error 2", true);
  CheckMek(report, dir, "garfield.mek", "its menu row does nothing", false);
  std::vector<uint8_t> b;
  if (Load(report, dir, "tudhat.tad", "the shell stops at start-up with error 2", true, &b)) {
    if (b.size() < 190205) {
      report.Problem("tudhat.tad",
                     std::to_string(b.size()) + " bytes; the six images need 190205 (error 100)");
    } else {
      report.Ok("tudhat.tad", "the six images");
    }
  }
  if (Load(report, dir, "fractal.pal", "a fractal row stops the shell with error 2", true, &b)) {
    if (b.size() < 768) {
      report.Problem("fractal.pal", "shorter than 768 bytes: a fractal row stops the shell (100)");
    } else if (!PaletteInRange(b.data())) {
      report.Problem("fractal.pal", "values above 63: the DAC keeps only their low 6 bits");
    } else {
      report.Ok("fractal.pal", "palette");
    }
  }
  CheckStore(report, dir);
  for (const auto& e : kDispatchTable) {
    if (e.action == MenuAction::Pcx) CheckPcx(report, dir, e);
  }
  CheckPic(report, dir, "Dryp256.pic", "left");
  CheckPic(report, dir, "Cicl256.pic", "right");
  CheckConfig(report, dir);
  CheckProgram(report, dir, "kolibrimag", "magazine shell");
  CheckProgram(report, dir, "krg.prg", "CD player");
  CheckProgram(report, dir, "durudare.v6", "rotozoom demo");
  if (report.problems > 0) {
    std::printf("%d problem%s\n", report.problems, report.problems == 1 ? "" : "s");
    return 1;
  }
  std::printf("no problems\n");
  return 0;
}
