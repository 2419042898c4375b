// Palette PNGs as the hosts' dumps and kmtool write them: every size, level and strategy reads
// back as written, whether the rows are compressed on one core or in bands on several.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pngio/pngio.h"

namespace {

TEST(Png, PalettePicturesReadBackAsWritten) {
  char pattern[] = "/tmp/kolibri-png-XXXXXX";
  std::string dir = mkdtemp(pattern);
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &one);
      break;
    }
  }
  const struct {
    uint32_t width, height;
  } kSizes[] = {{1, 1},  {640, 480}, {640, 400}, {320, 200}, {7, 39},  {3, 40},
                {5, 41}, {2, 81},    {9, 256},   {1, 257},   {2, 700}, {1000, 130}};
  const pngio::Compression kWays[] = {
      {0}, {1}, {6}, {9}, {1, pngio::Strategy::Rle}, {6, pngio::Strategy::Filtered}};
  for (const cpu_set_t* cores : {&one, &all}) {
    ASSERT_EQ(sched_setaffinity(0, sizeof *cores, cores), 0);
    for (const auto& size : kSizes) {
      for (const auto& way : kWays) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " level " +
                     std::to_string(way.level) + " on " + std::to_string(CPU_COUNT(cores)) +
                     " cores");
        pngio::Image image;
        image.width = size.width;
        image.height = size.height;
        // Flat runs, a gradient and noise, so that every level has something to find.
        uint32_t state = size.width * 31 + size.height;
        for (uint32_t y = 0; y < size.height; ++y) {
          for (uint32_t x = 0; x < size.width; ++x) {
            state = state * 1103515245u + 12345u;
            uint8_t v = y % 3 == 0 ? 7 : y % 3 == 1 ? static_cast<uint8_t>(x + y) : state >> 24;
            image.pixels.push_back(v);
          }
        }
        for (int i = 0; i < 256; ++i) {
          image.palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                   static_cast<uint8_t>(i * 7)});
        }
        std::string path = dir + "/p.png";
        ASSERT_EQ(pngio::WriteIndexedPng(path, image, way), "");
        pngio::Image back;
        pngio::RgbImage rgb;
        bool truecolour = true;
        ASSERT_EQ(pngio::ReadPng(path, &back, &rgb, &truecolour), "");
        EXPECT_FALSE(truecolour);
        EXPECT_EQ(back.width, image.width);
        EXPECT_EQ(back.height, image.height);
        EXPECT_EQ(back.pixels, image.pixels);
        EXPECT_EQ(back.palette, image.palette);
      }
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  std::filesystem::remove_all(dir);
}

// A picture whose palette is shorter than the indices it uses is written with black for the
// entries it lacks, so that the file is one any reader takes.
TEST(Png, AShortPaletteIsFilledWithBlack) {
  char pattern[] = "/tmp/kolibri-png-XXXXXX";
  std::string dir = mkdtemp(pattern);
  pngio::Image image;
  image.width = 4;
  image.height = 1;
  image.pixels = {0, 1, 5, 1};
  image.palette = {{10, 20, 30}, {40, 50, 60}};
  ASSERT_EQ(pngio::WriteIndexedPng(dir + "/p.png", image), "");
  pngio::Image back;
  pngio::RgbImage rgb;
  bool truecolour = true;
  ASSERT_EQ(pngio::ReadPng(dir + "/p.png", &back, &rgb, &truecolour), "");
  EXPECT_EQ(back.pixels, image.pixels);
  ASSERT_EQ(back.palette.size(), 6u);
  EXPECT_EQ(back.palette[1], (std::array<uint8_t, 3>{40, 50, 60}));
  EXPECT_EQ(back.palette[5], (std::array<uint8_t, 3>{0, 0, 0}));
  std::filesystem::remove_all(dir);
}

}  // namespace
