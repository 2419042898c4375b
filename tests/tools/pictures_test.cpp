// The sample issue's .mek pictures as the generators and kmtool leave them: the palette entries
// the shell draws with keep their colours through the quantiser.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t kPixels = 640 * 480;

std::vector<uint8_t> Mek(const std::string& name) {
  std::ifstream in(std::string(KOLIBRI_ISSUE_DIR) + "/" + name, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.size(), kPixels + 768) << name;
  bytes.resize(kPixels + 768);
  return bytes;
}

std::array<uint8_t, 3> Entry(const std::vector<uint8_t>& mek, int i) {
  return {mek[kPixels + i * 3], mek[kPixels + i * 3 + 1], mek[kPixels + i * 3 + 2]};
}

TEST(IssuePictures, KeepTheColoursTheShellDrawsWith) {
  // The pointer is drawn with entries 0 and 255 over every picture.
  for (const char* name : {"alap2.mek", "napos.mek", "ejjel.mek", "kmlogo.mek", "garfield.mek"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> mek = Mek(name);
    EXPECT_EQ(Entry(mek, 0), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(Entry(mek, 255), (std::array<uint8_t, 3>{63, 63, 63}));
  }
  // The menu's palette stays on screen for the articles' text colours, the menu's rows and
  // title, and the clock screen's face, hands, labels and rings.
  const struct {
    int index;
    std::array<uint8_t, 3> colour;
  } kMenu[] = {{245, {48, 58, 62}}, {218, {63, 48, 12}}, {95, {63, 28, 24}},  {126, {30, 60, 28}},
               {147, {34, 46, 63}}, {48, {4, 7, 18}},    {213, {63, 60, 42}}, {151, {14, 54, 38}},
               {106, {34, 37, 44}}, {167, {50, 53, 58}}, {162, {61, 62, 63}}, {110, {42, 45, 51}},
               {102, {18, 20, 26}}};
  std::vector<uint8_t> menu = Mek("alap2.mek");
  for (const auto& c : kMenu) EXPECT_EQ(Entry(menu, c.index), c.colour) << c.index;
  // The page's text area, where the shell writes, is colour 0.
  for (size_t at = 100 * 640; at < 382 * 640; ++at) ASSERT_EQ(menu[at], 0) << at;
  // The cat keeps to the sixteen colours of its painting program.
  std::vector<uint8_t> cat = Mek("garfield.mek");
  EXPECT_LE(*std::max_element(cat.begin(), cat.begin() + kPixels), 15);
}

}  // namespace
