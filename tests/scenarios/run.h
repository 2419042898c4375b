// Runs the built programs on the headless host in a copy of the sample issue directory.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pngio/pngio.h"

// Script pieces shared by the scenarios. With one command-line word the menu is up 5.6 s after
// the start; the exit button, then a press held over a tick cuts the closing picture short.
inline constexpr char kMenuUp[] = "wait 6000\n";
inline constexpr char kQuit[] = "click 495 440\nwait 400\npress left\nwait 120\nrelease left\n";

struct RunResult {
  int exitCode = -1;
  std::vector<std::string> trace;  // lines without their "T=<ms> " stamp
  std::string directory;           // where it ran; kept for the dumps
  std::string dumpPath;            // KOLIBRI_DUMP
  std::string errors;              // what it wrote to the terminal (stderr)
  // First trace line index at or after `from` that starts with `prefix`, or -1.
  int Find(const std::string& prefix, int from = 0) const;
};

struct Scenario {
  std::string program = "kolibrimag";
  std::vector<std::string> args;
  std::string script;
  std::map<std::string, std::string> env;    // extra KOLIBRI_... settings
  std::vector<std::string> remove;           // data files to delete from the copy
  std::map<std::string, std::string> files;  // files to write into the copy
  // Names to make into something that is not a file, a kind of tests/support/nonregular.h
  // ("directory", "fifo", "loop", "device", ...).
  std::map<std::string, std::string> nonRegular;
  double timeLimit = 120;
  // Called with the program's process id while it runs, before the run is waited for.
  std::function<void(int pid)> whileRunning;
  std::string name;  // names the run directory under the shots folder when set
};

RunResult RunScenario(const Scenario& scenario);

// Whether `text` (code page 852) in the magazine's font stands at (x, y) of a dump in `colour`
// on black; returns "" or where it differs.
std::string TextDiffers(const struct Dump& dump, int x, int y, const std::string& text,
                        uint32_t colour);

// A dump, a palette PNG or an RGB one, as RGB pixels.
struct Dump {
  pngio::RgbImage image;
  bool ok = false;
  uint32_t At(int x, int y) const;  // 0xRRGGBB
};
Dump LoadDump(const std::string& path);

// A .mek picture's pixel at (x, y) as the DAC shows it, 0xRRGGBB.
uint32_t MekColour(const std::string& mekPath, int x, int y);
// Palette entry `index` of a .mek picture, or of a bare palette file, as the DAC shows it.
uint32_t MekPaletteColour(const std::string& mekPath, int index);
uint32_t PaletteFileColour(const std::string& palPath, int index);
std::string ReadText(const std::string& path);
std::string IssueFile(const std::string& name);
