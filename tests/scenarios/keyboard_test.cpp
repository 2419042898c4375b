// Keys piled up where a program empties the keyboard buffer: however many wait, the program
// takes them all and goes on at once.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scenarios/run.h"

namespace {

std::string Type(int keys) {
  return "type " + std::string(static_cast<size_t>(keys), 'a') + "\n";
}

// The fractal column's second view, on page 4.
constexpr char kToPage4[] =
    "wait 6000\nclick 380 440\nwait 300\nclick 380 440\nwait 300\nclick 380 440\nwait 300\n";
constexpr char kView2[] = "click 100 208\n";

struct Place {
  const char* name;
  // The run with `keys` typed in one moment before the buffer is emptied.
  Scenario (*make)(int keys);
  int exitCode;
  const char* traced;  // a trace line that shows the program went on past the emptying
};

const Place kPlaces[] = {
    {"the rotozoom's end",
     [](int keys) {
       Scenario s;
       s.program = "durudare.v6";
       // The demo ends on the first key and takes the rest.
       s.script = "wait 500\n" + Type(keys);
       s.timeLimit = 2;
       return s;
     },
     0, "exit 0"},
    {"the shell's exit",
     [](int keys) {
       Scenario s;
       s.args = {"x"};
       s.script = std::string(kMenuUp) + Type(keys) + kQuit;
       s.timeLimit = 15;
       return s;
     },
     0, "exit 0"},
    {"the companion's start",
     [](int keys) {
       Scenario s;
       s.args = {"x"};
       s.script = std::string(kMenuUp) + Type(keys) +
                  "move 100 40\npress left\nwait 100\nrelease left\nwait 1000\n" + kQuit;
       s.files = {{"child.txt", "wait 300\nkey Space\n"}};
       s.env = {{"KOLIBRI_CHILD_SCRIPT", "child.txt"}};
       s.timeLimit = 15;
       return s;
     },
     0, "exec durudare.v6"},
    {"the adapter menu",
     [](int keys) {
       Scenario s;
       s.args = {"x"};
       // The menu empties the buffer as it opens; the key after the pile chooses.
       s.script = Type(keys) + "wait 1000\ntype O\nwait 7000\n" + kQuit;
       s.env = {{"KOLIBRI_VESA", "0"}};
       s.timeLimit = 15;
       return s;
     },
     0, "create km.cfg"},
    {"the fractal gallery",
     [](int keys) {
       Scenario s;
       s.args = {"x"};
       // Keys before the gallery opens, and keys that end the view.
       s.script = std::string(kToPage4) + Type(keys) + "wait 100\n" + kView2 + "wait 2000\n" +
                  Type(keys) + "wait 1000\n" + kQuit;
       s.timeLimit = 15;
       return s;
     },
     0, "tone 3000"},
    {"the CD player's start",
     [](int keys) {
       Scenario s;
       s.program = "krg.prg";
       // The player without a disc empties the buffer and waits for one or for a key.
       s.script = Type(keys) + "wait 1000\nkey Esc\n";
       s.env = {{"KOLIBRI_CD", "empty"}, {"KOLIBRI_CD_LOCAL", "1"}};
       s.timeLimit = 5;
       return s;
     },
     6, "cd info 10 8102"},
};

// The run's trace with its times, less the keys read.
std::vector<std::string> WithoutKeys(const RunResult& run) {
  std::vector<std::string> lines;
  std::istringstream in(ReadText(run.directory + "/trace.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.find(" key ") == std::string::npos) lines.push_back(line);
  }
  return lines;
}

void PrintTo(const Place& place, std::ostream* out) {
  *out << place.name;
}

class WaitingKeys : public testing::TestWithParam<Place> {};

// Taking keys costs no time: with any number waiting the run is, to the microsecond, the run
// with one, the keys read aside.
TEST_P(WaitingKeys, AreAllTakenAndTheProgramGoesOnAtOnce) {
  const Place& place = GetParam();
  std::vector<std::string> one;
  for (int keys : {1, 7, 16, 40, 200}) {
    RunResult run = RunScenario(place.make(keys));
    EXPECT_EQ(run.exitCode, place.exitCode) << place.name << ", " << keys << " keys";
    EXPECT_GE(run.Find(place.traced), 0) << place.name << ", " << keys << " keys";
    EXPECT_EQ(run.errors, "") << place.name << ", " << keys << " keys";
    if (keys == 1) {
      one = WithoutKeys(run);
    } else {
      EXPECT_EQ(WithoutKeys(run), one) << place.name << ", " << keys << " keys";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPlaceThatEmptiesTheBuffer, WaitingKeys, testing::ValuesIn(kPlaces),
                         [](const testing::TestParamInfo<Place>& param) {
                           std::string name;
                           for (const char* p = param.param.name; *p; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

}  // namespace
