// kmtool check on the sample issue and on copies of it with the faults a user may meet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/command.h"

namespace fs = std::filesystem;

namespace {

// A copy of the sample issue with `change` applied, checked.
template <typename F>
CommandResult CheckCopy(F&& change) {
  // The process id keeps test programs that run at the same time apart, and the removal clears
  // what a run that broke off may have left under the same id.
  fs::path dir = fs::temp_directory_path() / ("kolibri-check-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(KOLIBRI_ISSUE_DIR)) {
    if (entry.is_directory()) {
      // Directories are linked, not copied, so `change` must not write inside them: it would alter
      // the sample issue itself. The links hold the path as given, so a relative KOLIBRI_ISSUE_DIR
      // would not resolve from here.
      fs::create_directory_symlink(entry.path(), dir / entry.path().filename());
    } else {
      fs::copy(entry.path(), dir / entry.path().filename());
    }
  }
  change(dir);
  CommandResult r = RunCommand(std::string(KOLIBRI_KMTOOL) + " check " + dir.string());
  // Removes the links themselves and leaves the directories they lead to alone.
  fs::remove_all(dir);
  return r;
}

void Cut(const fs::path& file, uintmax_t size) {
  fs::resize_file(file, size);
}

TEST(Check, TheSampleIssueHasNoProblems) {
  CommandResult r = RunCommand(std::string(KOLIBRI_KMTOOL) + " check " + KOLIBRI_ISSUE_DIR);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("ok       km06.tad      27 articles in place"), std::string::npos);
  EXPECT_NE(r.output.find("no problems"), std::string::npos);
}

// Every case starts from a fresh copy with one fault, so the expected line cannot come from an
// earlier case. Sizes just below a limit pin the limit itself, such as 66303 where a texture needs
// 66304, or 767 where the palette takes 768.
TEST(Check, NamesWhatTheShellWouldStumbleOver) {
  const struct {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; each gets
    // what it needs from the directory.
    void (*change)(const fs::path&);
    const char* expected;
  } kCases[] = {
      {"short picture", [](const fs::path& d) { Cut(d / "alap2.mek", 307967); },
       "PROBLEM  alap2.mek     307967 bytes"},
      {"missing picture", [](const fs::path& d) { fs::remove(d / "napos.mek"); },
       "PROBLEM  napos.mek     missing"},
      {"short sprites", [](const fs::path& d) { Cut(d / "tudhat.tad", 1000); },
       "PROBLEM  tudhat.tad    1000 bytes"},
      {"short palette", [](const fs::path& d) { Cut(d / "fractal.pal", 700); },
       "PROBLEM  fractal.pal   shorter than 768"},
      {"PCX with another width",
       [](const fs::path& d) {
         // Opened for both reading and writing so that the rest of the file is kept; output alone
         // would empty it.
         std::fstream f(d / "metal.pcx", std::ios::in | std::ios::out | std::ios::binary);
         // The PCX header keeps its bytes per line here, low byte first: 80h 02h is 0280h, or 640.
         f.seekp(66);
         f.put(static_cast<char>(0x80));  // 640 bytes a line
         f.put(static_cast<char>(0x02));
       },
       "PROBLEM  metal.pcx     lines of 640 bytes where the menu shows 320 pixels"},
      {"store with another constant",
       [](const fs::path& d) {
         // A store made elsewhere: every byte 11h further on.
         std::ifstream in(d / "km06.tad", std::ios::binary);
         // Read completely before the same file is opened for writing, which empties it.
         std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         // The addition wraps within the byte, and 9Dh + 11h gives the AEh that the message names.
         for (char& c : bytes) c = static_cast<char>(c + 0x11);
         std::ofstream(d / "km06.tad", std::ios::binary) << bytes;
       },
       "made with the constant AEh, ours is 9Dh"},
      {"missing texture", [](const fs::path& d) { fs::remove(d / "Dryp256.pic"); },
       "PROBLEM  Dryp256.pic   missing: the top strip's left half"},
      {"texture one byte short", [](const fs::path& d) { Cut(d / "Cicl256.pic", 66303); },
       "PROBLEM  Cicl256.pic   66303 bytes; a texture needs 66304"},
      {"texture shorter than its palette", [](const fs::path& d) { Cut(d / "Cicl256.pic", 500); },
       "PROBLEM  Cicl256.pic   500 bytes, shorter than its palette"},
      {"a directory in the player's place",
       [](const fs::path& d) {
         // A directory cannot be created while a file holds its name.
         fs::remove(d / "krg.prg");
         fs::create_directory(d / "krg.prg");
       },
       "PROBLEM  krg.prg       not a regular file: the CD player does not start"},
      // The shell draws any PCX that holds its palette: only a shorter one stops it.
      {"PCX of 800 bytes", [](const fs::path& d) { Cut(d / "metal.pcx", 800); },
       "PROBLEM  metal.pcx     800 bytes, too short for a header, pixels and a palette (shown "
       "garbled)"},
      {"PCX shorter than its palette", [](const fs::path& d) { Cut(d / "metal.pcx", 767); },
       "PROBLEM  metal.pcx     767 bytes, shorter than the palette (the shell stops with error "
       "100)"},
      {"store of random bytes",
       [](const fs::path& d) {
         std::string bytes(100000, 0);
         // The fixed start value gives the same bytes on every run, so a failure can be repeated.
         // Bits 16 to 23 of the state are used because the low bits of such a generator repeat
         // quickly; the first byte is 6Ch.
         uint32_t state = 7;
         for (char& c : bytes) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
         std::ofstream(d / "km06.tad", std::ios::binary) << bytes;
       },
       "PROBLEM  km06.tad      no constant fits its line ends"},
      {"config with an unlisted key",
       [](const fs::path& d) { std::ofstream(d / "KM.CFG") << "R\r\n"; },
       "PROBLEM  km.cfg        its first character is not a menu key"},
  };
  for (const auto& c : kCases) {
    CommandResult r = CheckCopy(c.change);
    // Any problem makes the tool end with 1. The expected text is searched for within the output,
    // so other lines may stand around it.
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.what << "\n" << r.output;
  }
}

}  // namespace
