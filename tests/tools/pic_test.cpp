// kmtool's texture commands, on the sample issue's textures and on small files made here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pngio/pngio.h"
#include "tests/support/command.h"

namespace fs = std::filesystem;

namespace {

CommandResult Kmtool(const std::string& words) {
  return RunCommand(std::string(KOLIBRI_KMTOOL) + " " + words);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct PicTool : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char pattern[] = "/tmp/kolibri-pic-XXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
};

TEST_F(PicTool, APalettePictureGoesInAsItIsAndComesBack) {
  pngio::Image image;
  image.width = image.height = 256;
  for (int i = 0; i < 256; ++i) {
    image.palette.push_back(
        {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
  }
  for (int i = 0; i < 65536; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 13 + i / 256));
  ASSERT_EQ(pngio::WriteIndexedPng(Path("in.png"), image), "");
  ASSERT_EQ(Kmtool("pic " + Path("in.png") + " " + Path("t.pic")).status, 0);
  std::string pic = Slurp(Path("t.pic"));
  ASSERT_EQ(pic.size(), 66304u);
  EXPECT_EQ(static_cast<uint8_t>(pic[3 * 255]), 63);  // red 255 as a 6-bit level
  EXPECT_EQ(static_cast<uint8_t>(pic[3 * 255 + 1]), 0);
  EXPECT_EQ(pic.substr(768), std::string(image.pixels.begin(), image.pixels.end()));
  ASSERT_EQ(Kmtool("pic-png " + Path("t.pic") + " " + Path("out.png")).status, 0);
  pngio::Image out;
  pngio::RgbImage rgb;
  bool truecolour = true;
  ASSERT_EQ(pngio::ReadPng(Path("out.png"), &out, &rgb, &truecolour), "");
  EXPECT_FALSE(truecolour);
  EXPECT_EQ(out.width, 256u);
  EXPECT_TRUE(out.pixels == image.pixels);
  ASSERT_EQ(out.palette.size(), 256u);
  EXPECT_EQ(out.palette[255][0], 255);
}

TEST_F(PicTool, TheIssuesTexturesAreQuantisedFromTrueColourClosely) {
  for (const char* name : {"Dryp256", "Cicl256"}) {
    SCOPED_TRACE(name);
    std::string png = std::string(KOLIBRI_TEXTURE_DIR) + "/" + name + ".png";
    ASSERT_EQ(Kmtool("pic " + png + " " + Path("q.pic")).status, 0);
    ASSERT_EQ(Kmtool("pic-png " + Path("q.pic") + " " + Path("q.png")).status, 0);
    pngio::Image source, back;
    pngio::RgbImage sourceRgb, unused;
    bool truecolour = false;
    ASSERT_EQ(pngio::ReadPng(png, &source, &sourceRgb, &truecolour), "");
    ASSERT_TRUE(truecolour);
    ASSERT_EQ(pngio::ReadPng(Path("q.png"), &back, &unused, &truecolour), "");
    ASSERT_EQ(back.pixels.size(), 65536u);
    double error = 0;
    for (size_t i = 0; i < 65536; ++i) {
      for (int k = 0; k < 3; ++k)
        error += std::abs(back.palette[back.pixels[i]][k] - sourceRgb.rgb[i * 3 + k]);
    }
    EXPECT_LT(error / (65536 * 3), 5.0);
  }
}

TEST_F(PicTool, OtherSizesAndShortFilesAreRefused) {
  pngio::RgbImage wide{320, 200, std::vector<uint8_t>(320 * 200 * 3, 90)};
  ASSERT_EQ(pngio::WriteRgbPng(Path("wide.png"), wide), "");
  CommandResult r = Kmtool("pic " + Path("wide.png") + " " + Path("w.pic"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("a texture is 256x256, this is 320x200"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(Path("w.pic")));
  std::ofstream(Path("short.pic"), std::ios::binary) << std::string(66303, '\1');
  r = Kmtool("pic-png " + Path("short.pic") + " " + Path("s.png"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("66303 bytes; a texture file holds 66304"), std::string::npos)
      << r.output;
}

}  // namespace
