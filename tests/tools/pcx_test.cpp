// kmtool's PCX commands, on the sample issue's pictures and on small files made here.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/dac.h"
#include "graphics/framebuffer.h"
#include "platform/video.h"
#include "pngio/pngio.h"
#include "shell/dispatch.h"
#include "tests/support/command.h"
#include "tests/support/machine.h"
#include "viewers/pcx.h"

namespace fs = std::filesystem;

namespace {

// Runs kmtool with the words given and returns its exit status and what it printed.
CommandResult Kmtool(const std::string& words) {
  return RunCommand(std::string(KOLIBRI_KMTOOL) + " " + words);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spill(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

pngio::Image ReadIndexed(const std::string& path) {
  pngio::Image image;
  pngio::RgbImage rgb;
  bool truecolour = true;
  std::string error = pngio::ReadPng(path, &image, &rgb, &truecolour);
  EXPECT_EQ(error, "") << path;
  EXPECT_FALSE(truecolour) << path;
  return image;
}

std::string BaseName(const char* file) {
  std::string s = file;
  return s.substr(0, s.size() - 4);
}

struct PcxTool : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char pattern[] = "/tmp/kolibri-pcx-XXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
};

pngio::RgbImage ReadTrueColour(const std::string& path) {
  pngio::Image image;
  pngio::RgbImage rgb;
  bool truecolour = false;
  std::string error = pngio::ReadPng(path, &image, &rgb, &truecolour);
  EXPECT_EQ(error, "") << path;
  EXPECT_TRUE(truecolour) << path;
  return rgb;
}

// Mean difference per channel (0-255) between a palette picture as the DAC shows it (6-bit
// levels) and a true-colour one.
double MeanError(const pngio::Image& shown, const pngio::RgbImage& painted) {
  double error = 0;
  for (size_t i = 0; i < shown.pixels.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      uint8_t level = shown.palette[shown.pixels[i]][k] >> 2;
      error += std::abs(DacLevel(level) - painted.rgb[i * 3 + k]);
    }
  }
  return error / (shown.pixels.size() * 3);
}

TEST_F(PcxTool, ScenePicturesAreQuantisedAlikeEveryTimeAndFitTheirPlaces) {
  for (const auto& e : kDispatchTable) {
    if (e.action != MenuAction::Pcx) continue;
    std::string name = BaseName(e.file);
    SCOPED_TRACE(name);
    std::string source = std::string(KOLIBRI_SCENE_DIR) + "/" + name + ".png";
    ASSERT_EQ(Kmtool("pcx " + source + " " + Path(e.file)).status, 0);
    // The issue carries this very file.
    EXPECT_TRUE(Slurp(Path(e.file)) == Slurp(std::string(KOLIBRI_ISSUE_DIR) + "/" + e.file));
    ASSERT_EQ(Kmtool("pcx-png " + Path(e.file) + " " + Path(name + ".png")).status, 0);
    pngio::RgbImage painted = ReadTrueColour(source);
    pngio::Image out = ReadIndexed(Path(name + ".png"));
    EXPECT_EQ(painted.width, static_cast<uint32_t>(e.width));
    EXPECT_EQ(painted.height, static_cast<uint32_t>(e.height));
    ASSERT_EQ(out.width, painted.width);
    ASSERT_EQ(out.height, painted.height);
    ASSERT_EQ(out.palette.size(), 256u);
    // The viewer clears the field around a smaller picture with colour 0.
    EXPECT_EQ(out.palette[0], (std::array<uint8_t, 3>{0, 0, 0}));
    // Every entry is a level the DAC shows as it is.
    for (const auto& c : out.palette) {
      for (uint8_t v : c) EXPECT_EQ(v, (v >> 2) << 2 | v >> 6);
    }
    EXPECT_LT(MeanError(out, painted), 4);
  }
}

TEST(PcxInTheShell, TheIssuesPicturesDrawAsPainted) {
  TestMachine machine;
  SetGraphicsMode();
  char pattern[] = "/tmp/kolibri-pcx-XXXXXX";
  std::string dir = mkdtemp(pattern);
  for (const auto& e : kDispatchTable) {
    if (e.action != MenuAction::Pcx) continue;
    std::string name = BaseName(e.file);
    SCOPED_TRACE(name);
    std::string issueFile = std::string(KOLIBRI_ISSUE_DIR) + "/" + e.file;
    machine.WriteFile(e.file, Slurp(issueFile));
    FillOnCard(0, 0, kScreenWidth * kScreenHeight);
    DrawPcx(e.file, e.x, e.y, e.width, e.height);
    ASSERT_EQ(Kmtool("pcx-png " + issueFile + " " + dir + "/" + name + ".png").status, 0);
    pngio::Image decoded = ReadIndexed(dir + "/" + name + ".png");
    pngio::Image shown = decoded;
    for (int y = 0; y < e.height; ++y) {
      for (int x = 0; x < e.width; ++x) {
        uint8_t v = VideoMemory[(e.y + y) * kScreenWidth + e.x + x];
        ASSERT_EQ(v, decoded.pixels[static_cast<size_t>(y) * e.width + x]) << x << "," << y;
        shown.pixels[static_cast<size_t>(y) * e.width + x] = v;
      }
    }
    for (int i = 0; i < 256; ++i) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(Dac[i * 3 + c], decoded.palette[i][c] >> 2) << i;
        shown.palette[i][c] = static_cast<uint8_t>(Dac[i * 3 + c] << 2);
      }
    }
    EXPECT_LT(
        MeanError(shown, ReadTrueColour(std::string(KOLIBRI_SCENE_DIR) + "/" + name + ".png")), 4);
  }
  fs::remove_all(dir);
}

TEST_F(PcxTool, TrueColourIsQuantisedTo256Colours) {
  // Six flat colours, and a smooth field of far more than 256.
  pngio::RgbImage flat{30, 20, {}}, smooth{64, 64, {}};
  const uint8_t colours[6][3] = {{255, 0, 0},     {0, 128, 255}, {20, 20, 20},
                                 {250, 250, 250}, {90, 200, 30}, {200, 100, 150}};
  for (uint32_t y = 0; y < flat.height; ++y) {
    for (uint32_t x = 0; x < flat.width; ++x) {
      const uint8_t* c = colours[(y / 10) * 3 + x / 10];
      flat.rgb.insert(flat.rgb.end(), c, c + 3);
    }
  }
  for (uint32_t y = 0; y < smooth.height; ++y) {
    for (uint32_t x = 0; x < smooth.width; ++x) {
      smooth.rgb.insert(smooth.rgb.end(), {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4),
                                           static_cast<uint8_t>(255 - x * 2 - y * 2)});
    }
  }
  const struct {
    const char* name;
    const pngio::RgbImage* image;
    double meanError;  // per channel, in the DAC's 6-bit levels
  } cases[] = {{"flat", &flat, 0.2}, {"smooth", &smooth, 1.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string png = Path(std::string(c.name) + ".png");
    ASSERT_EQ(pngio::WriteRgbPng(png, *c.image), "");
    ASSERT_EQ(Kmtool("pcx " + png + " " + Path("q.pcx")).status, 0);
    ASSERT_EQ(Kmtool("pcx-png " + Path("q.pcx") + " " + Path("q.png")).status, 0);
    pngio::Image out = ReadIndexed(Path("q.png"));
    ASSERT_EQ(out.pixels.size(), static_cast<size_t>(c.image->width) * c.image->height);
    double error = 0;
    for (size_t i = 0; i < out.pixels.size(); ++i) {
      for (int k = 0; k < 3; ++k)
        error += std::abs(out.palette[out.pixels[i]][k] / 4 -
                          (c.image->rgb[i * 3 + k] * 63 + 127) / 255);
    }
    EXPECT_LT(error / (out.pixels.size() * 3), c.meanError);
  }
}

// A PCX file byte by byte: header fields, stream, marker and a palette whose entry i is grey i.
std::string HandMade(uint8_t bits, uint8_t planes, uint16_t xmin, uint16_t ymin, uint16_t xmax,
                     uint16_t ymax, uint16_t bytesPerLine, const std::string& stream) {
  std::string h(128, '\0');
  h[0] = 0x0A, h[1] = 5, h[2] = 1, h[3] = static_cast<char>(bits);
  auto word = [&](int at, uint16_t v) {
    h[at] = static_cast<char>(v & 0xFF);
    h[at + 1] = static_cast<char>(v >> 8);
  };
  word(4, xmin), word(6, ymin), word(8, xmax), word(10, ymax);
  h[65] = static_cast<char>(planes);
  word(66, bytesPerLine);
  std::string palette;
  for (int i = 0; i < 256; ++i) palette += std::string(3, static_cast<char>(i));
  return h + stream + "\x0C" + palette;
}

TEST_F(PcxTool, ReadsTheHeadersWindowAndLinePadding) {
  // 3 x 2 at (2, 1), 4 bytes a line; the run C2h 07h covers the first line's pad and the second
  // line's first pixel.
  Spill(Path("w.pcx"),
        HandMade(8, 1, 2, 1, 4, 2, 4, std::string("\x01\x02\x03\xC2\x07\x05\x06\x00", 8)));
  ASSERT_EQ(Kmtool("pcx-png " + Path("w.pcx") + " " + Path("w.png")).status, 0);
  pngio::Image w = ReadIndexed(Path("w.png"));
  EXPECT_EQ(w.width, 3u);
  EXPECT_EQ(w.height, 2u);
  EXPECT_EQ(w.pixels, (std::vector<uint8_t>{1, 2, 3, 7, 5, 6}));
  EXPECT_EQ(w.palette[200], (std::array<uint8_t, 3>{200, 200, 200}));

  // A bare C0h is a pixel of 192, as the shell's viewer draws it; C1h C0h is one such pixel.
  Spill(Path("c0.pcx"), HandMade(8, 1, 0, 0, 3, 0, 4, std::string("\xC0\x01\xC1\xC0\x05", 5)));
  ASSERT_EQ(Kmtool("pcx-png " + Path("c0.pcx") + " " + Path("c0.png")).status, 0);
  EXPECT_EQ(ReadIndexed(Path("c0.png")).pixels, (std::vector<uint8_t>{192, 1, 192, 5}));

  // An odd width is padded to an even line and comes back without the pad; bytes of C0h and
  // above and runs longer than 63 survive.
  pngio::Image odd;
  odd.width = 131, odd.height = 3;
  for (uint32_t i = 0; i < odd.width * odd.height; ++i) {
    odd.pixels.push_back(static_cast<uint8_t>(i < 140 ? 0xC7 : i % 256));
  }
  for (int i = 0; i < 256; ++i) odd.palette.push_back({static_cast<uint8_t>(i), 7, 9});
  ASSERT_EQ(pngio::WriteIndexedPng(Path("odd.png"), odd), "");
  ASSERT_EQ(Kmtool("pcx " + Path("odd.png") + " " + Path("odd.pcx")).status, 0);
  std::string pcx = Slurp(Path("odd.pcx"));
  EXPECT_EQ(static_cast<uint8_t>(pcx[66]) | static_cast<uint8_t>(pcx[67]) << 8, 132);
  ASSERT_EQ(Kmtool("pcx-png " + Path("odd.pcx") + " " + Path("odd2.png")).status, 0);
  pngio::Image back = ReadIndexed(Path("odd2.png"));
  EXPECT_EQ(back.width, odd.width);
  EXPECT_TRUE(back.pixels == odd.pixels);
}

TEST_F(PcxTool, OtherLayoutsAndBrokenFilesAreRefused) {
  const std::string good = HandMade(8, 1, 0, 0, 3, 1, 4, "\xC8\x01");
  auto with = [&](size_t at, char v) {
    std::string s = good;
    s[at] = v;
    return s;
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"four bits a pixel", with(3, 4), "4 bits a pixel"},
      {"three planes", with(65, 3), "3 planes"},
      {"not a PCX file", with(0, 'G'), "not a PCX file"},
      {"not run-length coded", with(2, 0), "encoding 0"},
      {"no palette marker", with(good.size() - 769, 0), "no 256-colour palette"},
      {"an empty window", with(4, 5), "window is empty"},
      {"lines shorter than the window", with(66, 2), "2 bytes a line"},
      {"pixels that end early", HandMade(8, 1, 0, 0, 3, 1, 4, "\xC5\x01"),
       "end after 1 of 2 lines"},
      {"a run cut off", HandMade(8, 1, 0, 0, 3, 1, 4, "\xC7\x01\xC3"), "end inside a run"},
      {"too short", good.substr(0, 500), "too short"},
      {"a window far larger than the file", HandMade(8, 1, 0, 0, 7999, 7999, 8000, "\xC8\x01"),
       "cannot fit in a file of"},
      // 100 million pixels that 1.6 MB of runs could fill: more than kmtool takes room for.
      {"a window larger than kmtool reads",
       HandMade(8, 1, 0, 0, 9999, 9999, 10000, std::string(1600000, '\xFF')),
       "more than the 67108864 bytes of pixels that kmtool reads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Spill(Path("bad.pcx"), c.bytes);
    CommandResult r = Kmtool("pcx-png " + Path("bad.pcx") + " " + Path("bad.png"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(Path("bad.png")));
  }
}

// Broken PNG files in every command that reads one: one line and exit code 1, or a picture; the
// sanitizer build ends with another code on a leak or a bad read, which fails the test.
TEST_F(PcxTool, BrokenPngsEndInOneLineAndLeakNothing) {
  pngio::Image indexed;
  indexed.width = 16, indexed.height = 8;
  for (uint32_t i = 0; i < 128; ++i) indexed.pixels.push_back(static_cast<uint8_t>(i % 7));
  for (int i = 0; i < 7; ++i) indexed.palette.push_back({static_cast<uint8_t>(i * 30), 0, 9});
  pngio::RgbImage rgb;
  rgb.width = 16, rgb.height = 8;
  for (uint32_t i = 0; i < 16 * 8 * 3; ++i) rgb.rgb.push_back(static_cast<uint8_t>(i * 37));
  ASSERT_EQ(pngio::WriteIndexedPng(Path("p.png"), indexed), "");
  ASSERT_EQ(pngio::WriteRgbPng(Path("t.png"), rgb), "");
  int refused = 0;
  for (const char* source : {"p.png", "t.png"}) {
    const std::string png = Slurp(Path(source));
    std::vector<std::string> broken;
    for (size_t cut :
         {size_t{8}, size_t{20}, size_t{33}, png.size() / 2, png.size() - 13, png.size() - 1}) {
      broken.push_back(png.substr(0, cut));
    }
    for (size_t at : {size_t{12}, size_t{16}, size_t{19}, size_t{24}, size_t{25}, size_t{29},
                      size_t{40}, png.size() / 2, png.size() - 20, png.size() - 5}) {
      std::string b = png;
      b[at] = static_cast<char>(b[at] ^ 0x5A);
      broken.push_back(b);
    }
    for (size_t k = 0; k < broken.size(); ++k) {
      SCOPED_TRACE(std::string(source) + " variant " + std::to_string(k));
      Spill(Path("bad.png"), broken[k]);
      for (const char* command : {"pcx", "mek", "pic"}) {
        CommandResult r = Kmtool(std::string(command) + " " + Path("bad.png") + " " + Path("o"));
        ASSERT_TRUE(r.status == 0 || r.status == 1) << command << ": " << r.output;
        if (r.status == 1) {
          ++refused;
          EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
          EXPECT_EQ(r.output.rfind("kmtool: ", 0), 0u) << r.output;
        }
      }
    }
  }
  EXPECT_GT(refused, 40);
}

}  // namespace
